#include "platform/tty_terminal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace dolv {
namespace {

// The backend on a pseudo-terminal of its own: `body` runs in a child
// process whose controlling terminal is the pty's slave, so /dev/tty is that
// pty; the test reads what the child writes to it and types into it.
class PtyChild {
 public:
  explicit PtyChild(const std::function<int()>& body, const char* term = "xterm") {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      int fd = ::open(slave.c_str(), O_RDWR);
      if (fd < 0) ::_exit(100);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      if (fd > 2) ::close(fd);
      ::close(master_);
      ::setenv("TERM", term, 1);
      ::unsetenv("ESCDELAY");
      ::_exit(body());
    }
  }
  ~PtyChild() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Reads until `text` has come, or 5 seconds. True when it came.
  bool readUntil(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end || !readSome(50)) {
        if (std::chrono::steady_clock::now() > end) return false;
      }
    }
    return true;
  }
  void type(const std::string& bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
  // The terminal goes away, as when its window closes.
  void hangUp() {
    ::close(master_);
    master_ = -1;
  }
  // Reads what is left and waits for the child, at most 5 seconds. Returns
  // its wait status, or -1 when it did not end (it is killed then).
  int finish() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (master_ >= 0) readSome(20);
      else ::usleep(10000);
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        while (master_ >= 0 && readSome(0)) {
        }
        return status;
      }
    }
    return -1;
  }
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  bool readSome(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
};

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
      return key == std::string("\0\x32", 2) ? 0 : 2;  // Alt-M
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
