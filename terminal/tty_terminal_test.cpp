#include "terminal/tty_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/keys.h"
#include "terminal/pty_testing.h"
#include "terminal/tty_input.h"
#include "terminal/tty_signals.h"
#include "terminal/vt_emulator_testing.h"

extern char** environ;

namespace dolv {
namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

constexpr const char* kAltModesSet = "\x1b[?1036;1039s\x1b[?1036;1039h";
constexpr const char* kAltModesBack = "\x1b[?1036;1039r";
constexpr const char* kMouseOn = "\x1b[?1002h";

// A frame with a marker the test can wait for.
void showMarker(TtyTerminal& t, const char* text) {
  std::vector<Cell> cells(25 * 80);
  for (int i = 0; text[i]; ++i) cells[static_cast<std::size_t>(i)].character = static_cast<std::uint8_t>(text[i]);
  ScreenImage image;
  image.cells = cells.data();
  t.present(image);
}

TEST(TtyTerminalOnPty, AltKeysSendEscapeWhileInFullScreenAndTheModesGoBack) {
  for (bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "with the mouse" : "without the mouse");
    PtyChild child([mouse] {
      TtyTerminal t;
      t.useMouse(mouse);
      if (!t.enterFullScreen()) return 1;
      showMarker(t, "READY");
      t.waitForInput(-1);
      const std::string key = t.pollKey();
      t.suspend();  // around the shell
      t.resume();
      t.leaveFullScreen();
      return key == extendedKey(kScanAltM) ? 0 : 2;
    });
    ASSERT_TRUE(child.readUntil("READY"));
    const std::string entered = child.output();
    child.type("\x1bm");
    const int status = child.finish();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string& out = child.output();
    EXPECT_NE(entered.find(kAltModesSet), std::string::npos);
    EXPECT_EQ(count(out, kAltModesSet), 2u) << "entering, and resuming after the shell";
    EXPECT_EQ(count(out, kAltModesBack), 2u) << "before the shell, and on leaving";
    EXPECT_EQ(out.rfind(kAltModesBack) > out.rfind(kAltModesSet), true);
    EXPECT_EQ(out.find("\x1b[?1034h"), std::string::npos) << "8-bit meta input (smm) is never asked for";
    EXPECT_EQ(out.find(kMouseOn) != std::string::npos, mouse) << "mouse reports only when the mouse is used";
  }
}

// Full screen, a marker, then waits for ever as the command loop does.
int waitForEver(TtyTerminal& t) {
  while (true) {
    t.waitForInput(-1);
    t.pollKey();
  }
}

int fullScreenForEver() {
  TtyTerminal t;
  if (!t.enterFullScreen()) return 1;
  showMarker(t, "READY");
  return waitForEver(t);
}

bool endedBy(int status, int signal) { return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == signal; }

// True once process `pid` sleeps in ppoll, the call every key wait blocks in
// (at most 5 seconds).
bool blockedInKeyWait(pid_t pid) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  while (std::chrono::steady_clock::now() < end) {
    long call = -1;
    if (std::ifstream(path) >> call && call == SYS_ppoll) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A terminal that closes while SIGHUP is ignored (nohup): end of file or EIO
// on every read from then on, which must end the viewer, not spin. The
// terminal goes away while the viewer sleeps in its key wait, and in plain
// mode also before the wait has opened the terminal.
TEST(TtyTerminalOnPty, TerminalThatGoesAwayEndsTheViewerAsAHangUp) {
  const struct {
    const char* name;
    bool fullScreen;
    bool beforeTheWait;
  } cases[] = {
      {"full screen", true, false},
      {"plain mode key wait", false, false},
      {"plain mode, gone before the wait", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    PtyChild child([&c, &go] {
      ::signal(SIGHUP, SIG_IGN);
      if (c.fullScreen) return fullScreenForEver();
      TtyTerminal t;
      t.writePlain("READY\n");
      char byte = 0;
      if (c.beforeTheWait && ::read(go[0], &byte, 1) != 1) return 3;
      return waitForEver(t);
    });
    ::close(go[0]);
    ASSERT_TRUE(child.readUntil("READY"));
    if (!c.beforeTheWait) {
      ASSERT_TRUE(blockedInKeyWait(child.pid()));
    }
    child.hangUp();
    if (c.beforeTheWait) (void)!::write(go[1], "g", 1);
    ::close(go[1]);
    const int status = child.finish();
    EXPECT_TRUE(endedBy(status, SIGHUP)) << "wait status " << status;
  }
}

// Compiles terminfo source `text` into `dir` (extended names kept); `dir`,
// or empty when tic failed.
std::string compileDescription(const std::string& dir, const std::string& text) {
  std::ofstream(dir + "/entry.src") << text;
  std::string output = dir, source = dir + "/entry.src";
  char tic[] = "tic", x[] = "-x", o[] = "-o";
  char* argv[] = {tic, x, o, output.data(), source.data(), nullptr};
  pid_t pid = 0;
  int status = 0;
  if (::posix_spawnp(&pid, "tic", nullptr, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid) return {};
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? dir : std::string();
}

// A terminal description whose restore strings are long: the emergency
// restore must send all of it.
std::string longDescription(const std::string& dir) {
  std::string rmcup;
  for (int i = 0; i < 150; ++i) rmcup += "\\E[0m";
  rmcup += "\\E[?1049l";
  return compileDescription(dir, "dolv-long|terminal with a long rmcup,\n\trmcup=" + rmcup + ",\n\tuse=xterm,\n");
}

TEST(TtyTerminalOnPty, EveryEndingSignalPutsTheTerminalBack) {
  char dirTemplate[] = "/tmp/dolv-terminfo.XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::string terminfo = longDescription(dirTemplate);
  std::string longRestore;
  for (int i = 0; i < 150; ++i) longRestore += "\x1b[0m";
  longRestore += "\x1b[?1049l";
  const struct {
    const char* name;
    int signal;
    bool longStrings;
  } cases[] = {
      {"USR1", SIGUSR1, false}, {"USR2", SIGUSR2, false},  {"ALRM", SIGALRM, false}, {"XCPU", SIGXCPU, false},
      {"VTALRM", SIGVTALRM, false}, {"PROF", SIGPROF, false}, {"PWR", SIGPWR, false},  {"IO", SIGIO, false},
      {"RTMIN", SIGRTMIN, false}, {"TRAP", SIGTRAP, false},  {"SYS", SIGSYS, false},  {"TERM", SIGTERM, false},
      {"SEGV, long strings", SIGSEGV, true}, {"TERM, long strings", SIGTERM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.longStrings && terminfo.empty()) {
      ADD_FAILURE() << "tic could not compile the long description";
      continue;
    }
    PtyChild child(
        [&] {
          if (c.longStrings) ::setenv("TERMINFO", terminfo.c_str(), 1);
          return fullScreenForEver();
        },
        c.longStrings ? "dolv-long" : "xterm");
    ASSERT_TRUE(child.readUntil("READY"));
    const std::size_t shown = child.output().size();
    ::kill(child.pid(), c.signal);
    const int status = child.finish();
    EXPECT_TRUE(endedBy(status, c.signal)) << "wait status " << status;
    const std::string after = child.output().substr(shown);
    EXPECT_NE(after.find(kAltModesBack), std::string::npos);
    EXPECT_NE(after.find(c.longStrings ? longRestore : std::string("\x1b[?1049l")), std::string::npos);
  }
  std::filesystem::remove_all(dirTemplate);
}

// A quit signal is never slept through: one whose handler runs while the
// key wait's own system call is not there to be interrupted (here on another
// thread, which the wait's signal mask does not reach: the nearest a test
// comes to one that lands between the wait's look at the flags and its
// sleep), and one sent while the wait sleeps with no descriptor left for the
// wake-up pipe, which waits with the signals let in only inside the sleep.
TEST(TtyTerminalOnPty, AQuitSignalIsNeverSleptThrough) {
  for (bool otherThread : {true, false}) {
    SCOPED_TRACE(otherThread ? "handled on another thread" : "no wake-up pipe");
    PtyChild child([otherThread] {
      if (otherThread) {
        ::pthread_sigmask(SIG_BLOCK, &waitSignals(), nullptr);
        std::thread([] {
          ::pthread_sigmask(SIG_UNBLOCK, &waitSignals(), nullptr);
          while (true) ::pause();
        }).detach();
      } else {
        // The pipe is made once, when our handlers are first installed: here
        // with no descriptor left for it.
        struct rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 64);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<int> spare;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) spare.push_back(fd);
        SignalSet().installPlainWait();
        for (int fd : spare) ::close(fd);
      }
      TtyTerminal t;
      if (!t.enterFullScreen()) return 1;
      if (!otherThread && wakeDescriptor() >= 0) return 52;
      showMarker(t, "READY");
      return waitForEver(t);
    });
    ASSERT_TRUE(child.readUntil("READY"));
    ASSERT_TRUE(blockedInKeyWait(child.pid()));
    const std::size_t shown = child.output().size();
    ::kill(child.pid(), SIGTERM);
    const int status = child.finish();
    EXPECT_TRUE(endedBy(status, SIGTERM)) << "wait status " << status;
    EXPECT_NE(child.output().find("\x1b[?1049l", shown), std::string::npos) << "the terminal is put back";
  }
}

// With 1024 or more descriptors inherited the terminal's own is past what
// an fd_set holds; the wait still sees its keys.
TEST(TtyTerminalOnPty, WaitsOnADescriptorPastTheSelectLimit) {
  PtyChild child([] {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1100) return 50;  // cannot be shown here
    limit.rlim_cur = 1100;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 50;
    while (::open("/dev/null", O_RDONLY) < 1040) {
    }
    TtyTerminal t;
    if (!t.enterFullScreen()) return 1;
    showMarker(t, "READY");
    for (int i = 0; i < 100; ++i) {
      t.waitForInput(100);
      if (t.pollKey() == "x") return 0;
    }
    return 2;
  });
  ASSERT_TRUE(child.readUntil("READY"));
  child.type("x");
  const int status = child.finish();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  if (WEXITSTATUS(status) == 50) GTEST_SKIP() << "the descriptor limit is below 1100";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A pseudo-terminal the test owns, handed to the backend in this process.
class OwnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(openPty(master_, slave_));
    const char* term = std::getenv("TERM");
    oldTerm_ = term ? term : "";
    ::setenv("TERM", "xterm", 1);
    ::setenv("ESCDELAY", "200", 1);
  }
  void TearDown() override {
    if (oldTerm_.empty()) {
      ::unsetenv("TERM");
    } else {
      ::setenv("TERM", oldTerm_.c_str(), 1);
    }
    ::unsetenv("ESCDELAY");
    ::close(master_);
    ::close(slave_);
  }
  static bool openPty(int& master, int& slave) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    return slave >= 0 && ::ioctl(master, TIOCSWINSZ, &size) == 0;
  }
  void type(const std::string& bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
  // What the backend has written so far.
  std::string drain() {
    std::string out;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  std::string nextKey(TtyTerminal& t) {
    t.waitForInput(2000);
    return t.pollKey();
  }

  int master_ = -1, slave_ = -1;
  std::string oldTerm_;
};

TEST_F(OwnPty, EscapeDelayTellsTheEscKeyFromASequence) {
  TtyTerminal t(slave_);
  ASSERT_TRUE(t.enterFullScreen());
  drain();
  const struct {
    const char* name;
    std::string first, rest, key;
  } cases[] = {
      {"Esc alone", "\x1b", "", "\x1b"},
      {"a sequence in one piece", "\x1b[B", "", std::string("\0\x50", 2)},
      {"a sequence whose rest comes within the delay", "\x1b", "[B", std::string("\0\x50", 2)},
      {"Alt and a letter", "\x1bm", "", std::string("\0\x32", 2)},
      {"a colour reply in two pieces, then a key", "\x1b]11;rgb:00", "00/0000/0000\x1b\\j", "j"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    type(c.first);
    std::thread later;
    if (!c.rest.empty())
      later = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));  // well inside the delay of 200 ms
        type(c.rest);
      });
    EXPECT_EQ(nextKey(t), c.key);
    if (later.joinable()) later.join();
    EXPECT_EQ(t.pollKey(), "") << "nothing left over";
  }
  t.leaveFullScreen();
}

// The keys of the terminal's own description, standard and extended names
// alike, are read with their meaning, and its strings are the ones sent. Its
// extended capabilities are of all three kinds (xterm's flags, U8, the keys),
// so the extended strings are found among the names of each kind.
TEST_F(OwnPty, TheDescriptionsOwnKeysAndStringsAreUsed) {
  char dirTemplate[] = "/tmp/dolv-terminfo.XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::string terminfo = compileDescription(dirTemplate,
                                                  "dolv-keys|terminal whose keys send sequences of its own,\n"
                                                  "\tkf1=\\E[91~, kcuu1=\\E[92~, kent=\\E[93~, kLFT5=\\E[94~, "
                                                  "kDN5=\\E[95~, U8#1,\n\tsmcup=\\E[?1049h\\E[91m, use=xterm,\n");
  ASSERT_FALSE(terminfo.empty()) << "tic could not compile the description";
  ::setenv("TERMINFO", terminfo.c_str(), 1);
  ::setenv("TERM", "dolv-keys", 1);  // TearDown puts TERM back
  struct LeaveTerminfo {
    ~LeaveTerminfo() { ::unsetenv("TERMINFO"); }
  } leaveTerminfo;
  {
    TtyTerminal t(slave_);
    EXPECT_EQ(t.mouseButtonCount(), 2);  // kmous, as xterm's
    ASSERT_TRUE(t.enterFullScreen());
    EXPECT_NE(drain().find("\x1b[?1049h\x1b[91m\x1b[?1h\x1b="), std::string::npos) << "smcup, then smkx";
    const struct {
      const char* name;
      std::string bytes, key;
    } cases[] = {
        {"kf1", "\x1b[91~", std::string("\0\x3b", 2)},
        {"kcuu1", "\x1b[92~", std::string("\0\x48", 2)},
        {"kent", "\x1b[93~", "\r"},
        {"kLFT5", "\x1b[94~", std::string("\0\x73", 2)},
        {"kDN5", "\x1b[95~", std::string("\0\x91", 2)},
        {"a fixed one still", "\x1b[1;5D", std::string("\0\x73", 2)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      type(c.bytes);
      EXPECT_EQ(nextKey(t), c.key);
    }
    t.leaveFullScreen();
  }
  std::filesystem::remove_all(dirTemplate);
}

// A key of the description whose bytes are whole and also the start of
// longer sequences (those of the xterm modifier forms): alone it is that
// key once the escape delay has passed; the rest of a longer one that comes
// within the delay makes the longer one.
TEST_F(OwnPty, AWholeSequenceThatStartsLongerOnesWaitsForTheirRest) {
  char dirTemplate[] = "/tmp/dolv-terminfo.XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::string terminfo = compileDescription(
      dirTemplate, "dolv-prefix|terminal whose Ins key starts the modifier forms,\n\tkich1=\\E[1;2, use=xterm,\n");
  ASSERT_FALSE(terminfo.empty()) << "tic could not compile the description";
  ::setenv("TERMINFO", terminfo.c_str(), 1);
  ::setenv("TERM", "dolv-prefix", 1);  // TearDown puts TERM back
  struct LeaveTerminfo {
    ~LeaveTerminfo() { ::unsetenv("TERMINFO"); }
  } leaveTerminfo;
  {
    TtyTerminal t(slave_);
    ASSERT_TRUE(t.enterFullScreen());
    drain();
    const struct {
      const char* name;
      std::string rest, key;
    } cases[] = {
        {"alone", "", extendedKey(kScanIns)},
        {"Shift-F1's rest within the delay", "P", extendedKey(kScanShiftF1)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      type("\x1b[1;2");
      std::thread later;
      if (!c.rest.empty())
        later = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(40));  // well inside the delay of 200 ms
          type(c.rest);
        });
      EXPECT_EQ(nextKey(t), c.key);
      if (later.joinable()) later.join();
      EXPECT_EQ(t.pollKey(), "") << "nothing left over";
    }
    t.leaveFullScreen();
  }
  std::filesystem::remove_all(dirTemplate);
}

TEST_F(OwnPty, ResizeRedrawsAtTheNewSize) {
  TtyTerminal t(slave_);
  ASSERT_TRUE(t.enterFullScreen());
  showMarker(t, "FIRST");
  EXPECT_NE(drain().find("FIRST"), std::string::npos);
  struct winsize size {};
  size.ws_row = 30;
  size.ws_col = 100;
  ::ioctl(master_, TIOCSWINSZ, &size);
  ::raise(SIGWINCH);  // the pty is not this process's terminal, so the kernel does not send it
  t.waitForInput(0);
  EXPECT_EQ(t.rows(), 30);
  EXPECT_EQ(t.columns(), 100);
  EXPECT_NE(drain().find("FIRST"), std::string::npos) << "the last frame is drawn again";
  t.leaveFullScreen();
}

// The image kept for a redraw follows each image's damage record (rows
// moved, rows changed): after a resize the screen is the last image.
TEST_F(OwnPty, AResizeRedrawsTheImageKeptFromTheDamage) {
  TtyTerminal t(slave_);
  ASSERT_TRUE(t.enterFullScreen());
  drain();
  auto text = [](std::vector<Cell>& cells, int row, const std::string& s) {
    for (std::size_t i = 0; i < 80; ++i)
      cells[static_cast<std::size_t>(row * 80) + i] = Cell{i < s.size() ? static_cast<char32_t>(s[i]) : U' ', 0x07};
  };
  std::vector<Cell> before(25 * 80);
  for (int row = 0; row < 25; ++row) text(before, row, "line " + std::to_string(row));
  ScreenImage first;
  first.cells = before.data();
  t.present(first);
  std::vector<Cell> after = before;  // rows 1 to 23 up by two, two new rows, a new status row
  std::copy(before.begin() + 3 * 80, before.begin() + 24 * 80, after.begin() + 80);
  text(after, 22, "new 22");
  text(after, 23, "new 23");
  text(after, 24, "status");
  ScreenImage second;
  second.cells = after.data();
  second.damage.restart();
  second.damage.noteScroll(1, 23, 2);
  second.damage.noteRows(24, 24);
  t.present(second);
  drain();
  struct winsize size {};
  size.ws_row = 26;
  size.ws_col = 80;
  ::ioctl(master_, TIOCSWINSZ, &size);
  ::raise(SIGWINCH);
  t.waitForInput(0);
  VtEmulator vt(26, 80, VtProfile{8, true, true, true, true, true});
  vt.feed(drain());
  ASSERT_EQ(vt.error(), "");
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      ASSERT_EQ(vt.at(row, column).character, after[static_cast<std::size_t>(row * 80 + column)].character)
          << "row " << row << ", column " << column;
  t.leaveFullScreen();
}

// A terminal shorter and narrower than the screen: the status row (the
// model's last) on the terminal's last row, the text rows that do not fit
// dropped from the bottom, the columns past the terminal's cut off.
TEST_F(OwnPty, ShortNarrowTerminalKeepsTheStatusRowOnItsLastRow) {
  struct winsize size {};
  size.ws_row = 10;
  size.ws_col = 40;
  ::ioctl(master_, TIOCSWINSZ, &size);
  TtyTerminal t(slave_);
  ASSERT_TRUE(t.enterFullScreen());
  drain();  // the mode strings, which the emulator does not know
  std::vector<Cell> cells(25 * 80);
  auto put = [&](int row, int column, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      cells[static_cast<std::size_t>(row * 80 + column) + i].character = static_cast<std::uint8_t>(text[i]);
  };
  for (int row = 0; row < 24; ++row) {
    put(row, 0, "row " + std::to_string(row + 1));
    put(row, 40, "CUT");
  }
  put(24, 0, "status");
  ScreenImage image;
  image.cells = cells.data();
  t.present(image);
  VtEmulator vt(10, 40, VtProfile{8, true, true, true, true, true});
  vt.feed(drain());
  ASSERT_EQ(vt.error(), "");
  auto shown = [&](int row) {
    std::string text;
    for (int column = 0; column < 40; ++column) text += static_cast<char>(vt.at(row, column).character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  for (int row = 0; row < 9; ++row) EXPECT_EQ(shown(row), "row " + std::to_string(row + 1));
  EXPECT_EQ(shown(9), "status");
  t.leaveFullScreen();
}

// The key wait and the signals our handlers record: one recorded before the
// wait makes it return at once, even with no time limit; the byte that a
// signal already acted on left in the wake-up pipe does not end a later
// wait early or report a signal; one handled while the wait sleeps, where
// its system call is not interrupted (another thread), still wakes it.
TEST_F(OwnPty, KeyWaitWakesForEverySignalRecorded) {
  TtyTerminal t(slave_);
  ASSERT_TRUE(t.enterFullScreen());
  ASSERT_GE(wakeDescriptor(), 0);
  ::raise(SIGWINCH);
  EXPECT_EQ(waitReadable(slave_, -1), -1) << "recorded before the wait";
  clearResized();
  const double start = monotonicMs();
  EXPECT_EQ(waitReadable(slave_, 100), 0) << "a byte of a signal acted on before is no signal";
  EXPECT_GE(monotonicMs() - start, 95) << "and the wait sleeps out its time";

  sigset_t winch, old;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  ::pthread_sigmask(SIG_BLOCK, &winch, &old);
  std::thread other([&winch] {
    ::pthread_sigmask(SIG_UNBLOCK, &winch, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGWINCH);  // only this thread lets it in
  });
  EXPECT_EQ(waitReadable(slave_, 5000), -1);
  other.join();
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  EXPECT_TRUE(pendingSignals().resized);
  t.waitForInput(0);  // acts on it: the frame again
  EXPECT_FALSE(pendingSignals().resized);
  type("k");
  EXPECT_EQ(nextKey(t), "k") << "keys still come";
  t.leaveFullScreen();
}

// The console asks inputPending before it presents and pollKey after: a key
// that comes in between is taken by the wait that follows an empty answer.
TEST_F(OwnPty, AKeyThatComesAfterTheLookForInputIsTaken) {
  TtyTerminal t(slave_);
  ASSERT_TRUE(t.enterFullScreen());
  EXPECT_FALSE(t.inputPending());
  type("k");
  std::string key = t.pollKey();
  if (key.empty()) {
    EXPECT_TRUE(t.waitForInput(2000));
    key = t.pollKey();
  }
  EXPECT_EQ(key, "k");
  t.leaveFullScreen();
}

// Right after a read that took all the terminal had, inputPending need not
// look again; after a read that filled its buffer, or some time after, it
// must: keys that wait are not presented one by one.
TEST_F(OwnPty, InputPendingLooksAgainAfterAFullReadOrSomeTimeAfter) {
  TtyTerminal t(slave_);
  ASSERT_TRUE(t.enterFullScreen());
  drain();
  type(std::string(600, 'k'));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // all of it has come
  EXPECT_EQ(nextKey(t), "k");
  for (int i = 1; i < 512; ++i) ASSERT_EQ(t.pollKey(), "k") << i;
  EXPECT_TRUE(t.inputPending()) << "the read filled its buffer: more waits";
  for (int i = 512; i < 600; ++i) ASSERT_EQ(t.pollKey(), "k") << i;
  EXPECT_EQ(t.pollKey(), "");

  type("a");
  EXPECT_EQ(nextKey(t), "a");
  type("b");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(t.inputPending()) << "a key that came well after the read";
  EXPECT_EQ(t.pollKey(), "b");
  t.leaveFullScreen();
}

TEST_F(OwnPty, PlainModeKeyWaitTakesKeysAndClicksAndPutsTheModesBack) {
  struct termios before {};
  ::tcgetattr(slave_, &before);
  TtyTerminal t(slave_);
  type("x");
  EXPECT_EQ(nextKey(t), "x");
  EXPECT_EQ(drain().find(kMouseOn), std::string::npos) << "no mouse reports unless the mouse is used";
  t.useMouse(true);
  type("\x1b[<0;5;3M");
  EXPECT_TRUE(t.waitForInput(2000));
  EXPECT_EQ(t.mousePresses().left, 1);
  const std::string out = drain();
  EXPECT_NE(out.find(kMouseOn), std::string::npos);
  EXPECT_NE(out.find("\x1b[?1002l"), std::string::npos) << "reports off again after the wait";
  struct termios after {};
  ::tcgetattr(slave_, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// The pty is made inside the death test's child, so that closing its master
// there is a hang-up.
TEST_F(OwnPty, TerminalThatGoesAwayEndsAsAHangUpInProcess) {
  for (bool fullScreen : {true, false}) {
    SCOPED_TRACE(fullScreen ? "full screen" : "plain mode");
    auto closeAndWait = [fullScreen] {
      ::signal(SIGHUP, SIG_IGN);
      int master = -1, slave = -1;
      if (!openPty(master, slave)) ::_exit(1);
      TtyTerminal t(slave);
      if (fullScreen && !t.enterFullScreen()) ::_exit(2);
      ::close(master);
      waitForEver(t);
    };
    EXPECT_EXIT(closeAndWait(), ::testing::KilledBySignal(SIGHUP), "");
  }
}

TEST(LocaleNamesUtf8, TheFirstSetVariableNamesTheCodeset) {
  struct Case {
    const char *lcAll, *lcCtype, *lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "en_US.Utf_8", true},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, "en_US", false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "en_US.UTF-16", false},
      {nullptr, nullptr, "en_US.@utf8", false},  // "utf8" is the modifier, not the codeset
      {"C", nullptr, "C.UTF-8", false},          // LC_ALL overrides
      {"", "C.UTF-8", "C", true},                // an empty one counts as not set
      {nullptr, "POSIX", "C.UTF-8", false},      // LC_CTYPE before LANG
      {"", "", "en_GB.UTF-8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(localeNamesUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8);
  }
}

}  // namespace
}  // namespace dolv
