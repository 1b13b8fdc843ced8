#include "terminal/tty_terminal.h"

#include <term.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <utility>

#include "terminal/cp437.h"
#include "platform/posix_io.h"
#include "terminal/terminfo.h"
#include "terminal/visible_text.h"

// term.h defines macros named after capabilities; none may leak below.
#undef lines
#undef columns
#undef newline

namespace dolv {

namespace {

constexpr const char* kMouseOn = "\x1b[?1002h\x1b[?1006h\x1b[?1004h";
constexpr const char* kMouseOff = "\x1b[?1004l\x1b[?1006l\x1b[?1002l";
// xterm as shipped sends Alt-m as the character U+00ED (its metaSendsEscape
// is off, eightBitInput on), which would leave every Alt command dead. Its
// modes 1036 and 1039 make Alt and Meta send ESC first: saved, set, and put
// back as they were on the way out. A terminal that does not know them
// ignores them; terminfo's smm (8-bit meta input) is the opposite and is
// never sent.
constexpr const char* kAltModesOn = "\x1b[?1036;1039s\x1b[?1036;1039h";
constexpr const char* kAltModesBack = "\x1b[?1036;1039r";
// Every signal whose default action ends the process puts the terminal back
// first. The ones sent from outside set a flag that the next wait acts on
// (a write blocked on a FIFO gives up when one of them interrupts it); the
// ones a fault raises restore from the handler itself. SIGXFSZ stays
// ignored, so a copy past the file size limit fails with EFBIG instead.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

const std::vector<int>& quitSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> s = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                          SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR};
#ifdef SIGSTKFLT
    s.push_back(SIGSTKFLT);
#endif
    for (int r = SIGRTMIN; r <= SIGRTMAX; ++r) s.push_back(r);
    return s;
  }();
  return signals;
}

volatile sig_atomic_t& gQuitSignal = gPendingQuit;
volatile sig_atomic_t gStopRequested = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gResized = 0;

// The emergency path: everything a fatal-signal handler needs, prepared in
// advance so the handler only calls write and tcsetattr.
volatile sig_atomic_t gEmergencyArmed = 0;
int gEmergencyFd = -1;
struct termios gEmergencyModes;
char* gRestore = nullptr;  // as long as the longest restore string yet
std::size_t gRestoreCapacity = 0;
std::size_t gRestoreLength = 0;

// Makes `bytes` the emergency restore string. Disarmed meanwhile, so no
// handler can read the buffer while it changes.
void setEmergencyRestore(const std::string& bytes, bool armed) {
  gEmergencyArmed = 0;
  if (bytes.size() > gRestoreCapacity) {
    delete[] gRestore;
    gRestore = new char[bytes.size()];
    gRestoreCapacity = bytes.size();
  }
  if (!bytes.empty()) std::memcpy(gRestore, bytes.data(), bytes.size());
  gRestoreLength = bytes.size();
  gEmergencyArmed = armed;
}

TtyTerminal* gActive = nullptr;

void onQuit(int signal) { gQuitSignal = signal; }

// End of file or an I/O error on the terminal: its window closed, perhaps
// while SIGHUP is ignored (nohup). Waiting on would read the same end for
// ever at full speed; the viewer ends as the hang-up would have ended it.
void terminalGone() {
  if (!gQuitSignal) gQuitSignal = SIGHUP;
}
void onStop(int) { gStopRequested = 1; }
void onContinue(int) { gContinued = 1; }
void onResize(int) { gResized = 1; }

void onFatal(int signal) {
  if (gEmergencyArmed) {
    gEmergencyArmed = 0;
    ssize_t ignored = ::write(gEmergencyFd, gRestore, gRestoreLength);
    (void)ignored;
    ::tcsetattr(gEmergencyFd, TCSANOW, &gEmergencyModes);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void restoreAtExit() {
  if (gActive) gActive->leaveFullScreen();
}

std::terminate_handler gPreviousTerminate = nullptr;

void restoreOnTerminate() {
  if (gActive) gActive->leaveFullScreen();
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

// Every signal held back for the life of the object, then the mask as it was.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t old_;
};

// Our handlers, and the actions they replaced put back at the end. Install
// while a HeldSignals is alive: a signal the parent told us to ignore (nohup,
// a background job) gets its old action back at once, and a signal held back
// meanwhile is then discarded, never seen by our handler.
class SignalSet {
 public:
  template <typename Signals>
  void install(const Signals& signals, void (*handler)(int)) {
    for (int s : signals) install(s, handler);
  }
  void install(int signal, void (*handler)(int)) {
    struct sigaction action {}, old {};
    action.sa_handler = handler ? handler : SIG_IGN;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read must return and look at the flags
    if (::sigaction(signal, &action, &old) != 0) return;
    // One system call for the usual case; an ignored signal stays ignored.
    if (old.sa_handler == SIG_IGN && handler != onFatal && handler) {
      ::sigaction(signal, &old, nullptr);
      return;
    }
    saved_.push_back({signal, old});
  }
  void restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) ::sigaction(it->first, &it->second, nullptr);
    saved_.clear();
  }
  ~SignalSet() { restore(); }

 private:
  std::vector<std::pair<int, struct sigaction>> saved_;
};

// Ends the process by `signal` as if no handler had been there.
[[noreturn]] void dieBy(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

bool isWheel(const MouseReport& r) {
  return r.kind == MouseReport::Kind::WheelUp || r.kind == MouseReport::Kind::WheelDown;
}

bool usableString(const char* s) { return s && s != reinterpret_cast<const char*>(-1); }

// $TERM's description when it was read from its file; without it the
// terminfo library's, loaded by setupterm. Once per process.
std::optional<TerminalDescription> gDescription;

// A string capability of the terminal, without its padding (the delays
// "$<5>" that old terminals needed are not sent as text); empty when the
// terminal lacks it.
std::string capability(const char* name) {
  const char* s = gDescription ? gDescription->string(name) : ::tigetstr(const_cast<char*>(name));
  return usableString(s) ? withoutPadding(s) : std::string();
}

// A number capability, -1 when the terminal lacks it.
int numberCapability(const char* name) {
  const int n = gDescription ? gDescription->number(name) : ::tigetnum(const_cast<char*>(name));
  return n < 0 ? -1 : n;
}

bool flagCapability(const char* name) {
  return gDescription ? gDescription->flag(name) : ::tigetflag(const_cast<char*>(name)) > 0;
}

double monotonicMs() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Waits until `fd` is readable, at most `timeoutMs` (-1: no limit), with the
// signals that matter deliverable only inside the wait, so none can slip in
// between the flag check and the sleep. Returns >0 readable, 0 timeout, -1 a
// signal arrived.
int waitReadable(int fd, int timeoutMs) {
  static const sigset_t block = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int s : quitSignals()) sigaddset(&set, s);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    return set;
  }();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &block, &old);
  int result = -1;
  if (!gQuitSignal && !gStopRequested && !gContinued && !gResized) {
    // ppoll, not pselect: a descriptor numbered 1024 or more (many inherited
    // ones) does not fit an fd_set. A hang-up or an error counts as
    // readable, so the read that follows sees it.
    pollfd p{fd, POLLIN, 0};
    struct timespec limit {};
    if (timeoutMs >= 0) {
      limit.tv_sec = timeoutMs / 1000;
      limit.tv_nsec = (timeoutMs % 1000) * 1000000L;
    }
    result = ::ppoll(&p, 1, timeoutMs >= 0 ? &limit : nullptr, &old);
    if (result < 0 && errno != EINTR) result = 0;
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return result;
}

// The bytes of the terminal as decoder items: the longest sequence of the
// key table at an ESC becomes its code. A start that may still grow into a
// longer sequence waits up to the escape delay for the rest, as a character
// cut in the middle waits for its other bytes.
class TtySource : public InputSource {
 public:
  TtySource(int fd, const KeyTable& table, int escapeDelayMs) : fd_(fd), table_(table), delay_(escapeDelayMs) {}

  // A key begins: its first item may wait for a signal too; the rest of it
  // does not (a resize between the two halves of a sequence must not turn
  // its ESC into the Esc key).
  void beginKey() { reads_ = 0; }

  InputItem next(int timeoutMs, bool rawByte) override {
    InputItem item;
    const bool first = reads_++ == 0;
    if (held_.empty() && !(first ? fill(timeoutMs) : fillMore(timeoutMs))) return item;
    item.kind = InputItem::Kind::Char;
    auto b = static_cast<unsigned char>(held_[0]);
    if (rawByte) {
      item.value = b;
      held_.erase(0, 1);
      return item;
    }
    if (b == 0x1b) {
      double deadline = monotonicMs() + delay_;
      KeyTable::Match m = table_.match(held_);
      while (m.longerPossible && held_.size() < 64) {
        double left = deadline - monotonicMs();
        if (left <= 0 || !fillMore(static_cast<int>(left) + 1)) break;
        m = table_.match(held_);
      }
      if (m.code) {
        item.kind = InputItem::Kind::Code;
        item.value = static_cast<std::uint32_t>(m.code);
        held_.erase(0, m.length);
        return item;
      }
    }
    std::size_t length = 1;
    bool complete = true;
    item.value = decodeUtf8(held_, &length, &complete);
    if (!complete && fillMore(kSequenceTimeoutMs)) item.value = decodeUtf8(held_, &length, &complete);
    held_.erase(0, length);
    return item;
  }

  bool holding() const { return !held_.empty(); }
  void clear() { held_.clear(); }

 private:
  // Reads what has arrived, waiting up to `timeoutMs` for the first byte.
  bool fill(int timeoutMs) { return waitReadable(fd_, timeoutMs) > 0 && readSome(); }

  // The rest of something begun: waits out `timeoutMs` whatever signal
  // comes meanwhile; its flag waits for the next look.
  bool fillMore(int timeoutMs) {
    const double deadline = monotonicMs() + timeoutMs;
    while (true) {
      pollfd p{fd_, POLLIN, 0};
      const double left = deadline - monotonicMs();
      int r = ::poll(&p, 1, left <= 0 ? 0 : static_cast<int>(left) + 1);
      if (r > 0) return readSome();
      if (r == 0 || errno != EINTR || left <= 0) return false;
    }
  }

  bool readSome() {
    char buffer[512];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) terminalGone();
      return false;
    }
    held_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  const KeyTable& table_;
  int delay_;
  std::string held_;
  int reads_ = 0;  // items read since the key began
};

// Bytes read in plain mode, as decoder items (the fixed sequence table
// stands in for terminfo there).
class BufferSource : public InputSource {
 public:
  explicit BufferSource(std::string bytes) : bytes_(std::move(bytes)), source_(bytes_) {}
  InputItem next(int timeoutMs, bool rawByte) override { return source_.next(timeoutMs, rawByte); }
  bool empty() const { return source_.empty(); }

 private:
  std::string bytes_;
  ByteSource source_;
};

void writePlainBytes(int fd, std::string_view bytes) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &old);
  writeAll(fd, bytes);
  ::sigaction(SIGPIPE, &old, nullptr);
}

// The terminal's description as the frame writer uses it.
TerminalStrings terminalStrings() {
  TerminalStrings s;
  const std::pair<const char*, std::string TerminalStrings::*> strings[] = {
      {"clear", &TerminalStrings::clearScreen},   {"el", &TerminalStrings::clearToEnd},
      {"sgr0", &TerminalStrings::attributesOff},  {"bold", &TerminalStrings::bold},
      {"blink", &TerminalStrings::blink},         {"rev", &TerminalStrings::reverse},
      {"civis", &TerminalStrings::cursorHidden},  {"cnorm", &TerminalStrings::cursorShown},
      {"cr", &TerminalStrings::carriageReturn},   {"ind", &TerminalStrings::newline},
      {"ri", &TerminalStrings::reverseIndex},     {"cup", &TerminalStrings::cursorAddress},
      {"csr", &TerminalStrings::scrollRegion},    {"indn", &TerminalStrings::scrollForward},
      {"rin", &TerminalStrings::scrollReverse},   {"cuf", &TerminalStrings::cursorRight},
      {"setaf", &TerminalStrings::foreground},    {"setab", &TerminalStrings::background},
  };
  for (const auto& [name, field] : strings) {
    std::string value = capability(name);
    if (!value.empty() || (s.*field).empty()) s.*field = std::move(value);  // cr and ind keep their defaults
  }
  int colours = numberCapability("colors");
  s.colours = colours > 0 ? colours : 0;
  s.backgroundErase = flagCapability("bce");
  s.autoMargins = flagCapability("am");
  s.eatNewline = flagCapability("xenl");
  if (s.clearScreen.empty() && !capability("home").empty() && !capability("ed").empty())
    s.clearScreen = capability("home") + capability("ed");
  // A terminal that wraps as soon as the last column is written has its
  // auto margins turned off while the viewer shows its screen, where it can.
  if (s.autoMargins && !s.eatNewline && !capability("rmam").empty() && !capability("smam").empty())
    s.autoMargins = false;
  return s;
}

}  // namespace

struct TtyTerminal::Screen {
  int fd = -1;
  struct termios userModes {};
  struct termios ourModes {};
  SignalSet signals;
  std::unique_ptr<TtySource> source;
};

bool localeNamesUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
  const char* name = nullptr;
  for (const char* candidate : {lcAll, lcCtype, lang}) {
    if (candidate && *candidate) {
      name = candidate;
      break;
    }
  }
  if (!name) return false;
  const char* dot = std::strchr(name, '.');
  if (!dot) return false;
  std::string codeset;
  // Letters and digits only, in lower case, as the C library compares them.
  for (const char* p = dot + 1; *p && *p != '@'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 'A' && c <= 'Z') codeset += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) codeset += static_cast<char>(c);
  }
  return codeset == "utf8";
}

TtyTerminal::TtyTerminal() {
  // The locale's name is all the terminal needs: loading the locale itself
  // (its tables and aliases) would cost the start a tenth of a millisecond.
  utf8_ = localeNamesUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  static bool hooksInstalled = false;
  if (!hooksInstalled) {
    hooksInstalled = true;
    std::atexit(restoreAtExit);
    gPreviousTerminate = std::set_terminate(restoreOnTerminate);
  }
}

TtyTerminal::~TtyTerminal() {
  leaveFullScreen();
  if (plainFd_ >= 0) ::close(plainFd_);
}

Result<void> TtyTerminal::enterFullScreen() {
  if (fullScreen_) return {};
  const char* term = std::getenv("TERM");
  if (!term || !*term) return fail("TERM is not set, so the terminal type is unknown");
  if (std::strcmp(term, "dumb") == 0) return fail("the terminal type 'dumb' cannot show a full screen");
  // TERM comes from outside and goes into a message on the terminal.
  const std::string shownTerm = visibleName(term, utf8_);

  auto s = std::make_unique<Screen>();
  s->fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s->fd < 0) return fail(errnoReason("cannot open the terminal /dev/tty", errno));
  if (::tcgetattr(s->fd, &s->userModes) != 0) {
    int err = errno;
    ::close(s->fd);
    return fail(errnoReason("cannot use the terminal /dev/tty", err));
  }
  if (!loadDescription(term)) {
    ::close(s->fd);
    return fail("the terminal type '" + shownTerm + "' is unknown");
  }
  if (capability("cup").empty()) {
    ::close(s->fd);
    return fail("the terminal type '" + shownTerm + "' cannot move the cursor");
  }

  // Keys one at a time without echo; Ctrl-C and Ctrl-Z still signal. Ctrl-S,
  // Ctrl-Q and Ctrl-V are keys of the viewer, not flow control; Enter stays
  // a return, and a line feed sent moves down only.
  s->ourModes = s->userModes;
  s->ourModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  s->ourModes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  s->ourModes.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL);
  s->ourModes.c_cc[VMIN] = 1;
  s->ourModes.c_cc[VTIME] = 0;

  int delay = 25;
  if (const char* e = std::getenv("ESCDELAY"); e && *e) {
    char* end = nullptr;
    long v = std::strtol(e, &end, 10);
    if (end && !*end && v >= 0 && v <= 10000) delay = static_cast<int>(v);
  }
  std::vector<KeySequence> terminfo;
  for (const auto& k : terminfoKeys()) {
    std::string seq = capability(k.capability);
    if (!seq.empty()) terminfo.push_back({std::move(seq), k.code});
  }
  keyTable_ = std::make_unique<KeyTable>(terminfo);
  s->source = std::make_unique<TtySource>(s->fd, *keyTable_, delay);
  mouseButtons_ = (!capability("kmous").empty() && std::strcmp(term, "linux") != 0) ? 2 : 0;
  beepString_ = !capability("bel").empty() ? capability("bel") : std::string("\a");
  TerminalStrings strings = terminalStrings();
  if (ownColours_) strings.colours = 0;
  marginsOff_ = !strings.autoMargins && flagCapability("am");
  writer_ = std::make_unique<FrameWriter>(strings, utf8_);

  enterString_ = capability("smcup") + capability("smkx") + kAltModesOn;
  if (marginsOff_) enterString_ += capability("rmam");
  gQuitSignal = 0;
  gStopRequested = 0;
  gContinued = 0;
  gResized = 0;
  {
    HeldSignals held;
    s->signals.install(quitSignals(), onQuit);
    // A reader that went away gives EPIPE, reported like any failed write;
    // the viewer goes on.
    s->signals.install(SIGPIPE, nullptr);
    s->signals.install(SIGTSTP, onStop);
    s->signals.install(SIGCONT, onContinue);
    s->signals.install(SIGWINCH, onResize);
    gEmergencyFd = s->fd;
    gEmergencyModes = s->userModes;
    s->signals.install(kFatalSignals, onFatal);
  }

  screen_ = std::move(s);
  fullScreen_ = true;
  suspended_ = false;
  gActive = this;
  querySize();
  enterModes();
  return {};
}

// The size of the terminal, and the restore string that fits it.
void TtyTerminal::querySize() {
  struct winsize w {};
  if (::ioctl(screen_->fd, TIOCGWINSZ, &w) == 0 && w.ws_row > 0 && w.ws_col > 0) {
    lines_ = w.ws_row;
    columns_ = w.ws_col;
  } else {
    // As the terminfo library sizes a screen it cannot ask: LINES and
    // COLUMNS, else the description's size, else 24 by 80.
    auto size = [](const char* variable, const char* name, int fallback) {
      if (const char* e = std::getenv(variable); e && *e) {
        char* end = nullptr;
        long v = std::strtol(e, &end, 10);
        if (end && !*end && v > 0 && v <= 9999) return static_cast<int>(v);
      }
      const int n = numberCapability(name);
      return n > 0 ? n : fallback;
    };
    lines_ = size("LINES", "lines", 24);
    columns_ = size("COLUMNS", "cols", 80);
  }
  setLeaveString();
}

void TtyTerminal::setLeaveString() {
  leaveString_ = mouseWanted_ ? kMouseOff : "";
  leaveString_ += writer_->resetString(lines_) + capability("rmkx");
  if (marginsOff_) leaveString_ += capability("smam");
  leaveString_ += capability("rmcup");
  leaveString_ += kAltModesBack;
  setEmergencyRestore(leaveString_, fullScreen_ && !suspended_);
}

void TtyTerminal::useMouse(bool on) {
  if (on == mouseWanted_) return;
  mouseWanted_ = on;
  if (fullScreen_) {
    setLeaveString();
    if (!suspended_) writeOut(on ? kMouseOn : kMouseOff);
  }
}

// Mouse reports in plain mode, on only inside a key wait.
void TtyTerminal::setPlainMouse(bool on) {
  if (on == plainMouse_) return;
  const int fd = plainTty();
  if (fd < 0) return;
  plainMouse_ = on;
  writeAll(fd, on ? kMouseOn : kMouseOff);
}

void TtyTerminal::writeOut(const std::string& bytes) {
  if (screen_ && !bytes.empty()) writeAll(screen_->fd, bytes);
}

// Our modes, then the mode strings and the screen in one write.
void TtyTerminal::enterModes() {
  ::tcsetattr(screen_->fd, TCSANOW, &screen_->ourModes);
  writer_->invalidate();
  frameBytes_ = enterString_;
  if (mouseWanted_) frameBytes_ += kMouseOn;
  if (haveImage_) appendFrame(frameBytes_);
  writeOut(frameBytes_);
  gEmergencyArmed = 1;
}

void TtyTerminal::leaveModes() {
  gEmergencyArmed = 0;
  writeOut(leaveString_);
  ::tcsetattr(screen_->fd, TCSADRAIN, &screen_->userModes);
}

void TtyTerminal::leaveFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  if (gActive == this) gActive = nullptr;
  if (!suspended_) leaveModes();
  suspended_ = false;
  gEmergencyArmed = 0;
  screen_->signals.restore();
  ::close(screen_->fd);
  screen_.reset();
  writer_.reset();
  decoder_.clear();
}

void TtyTerminal::present(const ScreenImage& image) {
  int rows = std::clamp(image.rows, 1, kMaxScreenRows);
  // A screen of fewer rows than the last (50 or 43 back to 25) leaves the
  // terminal rows below it blank: the writer starts from a cleared screen.
  if (haveImage_ && rows < imageRows_ && writer_) writer_->invalidate();
  if (image.cells) cells_.assign(image.cells, image.cells + rows * kScreenColumns);
  else cells_.assign(static_cast<std::size_t>(rows * kScreenColumns), Cell{});
  imageRows_ = rows;
  cursorRow_ = image.cursorRow;
  cursorColumn_ = image.cursorColumn;
  cursorVisible_ = image.cursorVisible;
  haveImage_ = true;
  if (fullScreen_ && !suspended_) draw();
}

void TtyTerminal::draw() {
  frameBytes_.clear();
  appendFrame(frameBytes_);
  writeOut(frameBytes_);
}

// The bytes that bring the terminal to the last image presented.
void TtyTerminal::appendFrame(std::string& out) {
  const int lines = lines_;
  const int shown = std::min(lines, imageRows_);
  // The frame in terminal rows: the model's own, except that a short
  // terminal keeps the model's last row (the status row) on its own last row.
  const Cell* cells = cells_.data();
  if (lines < imageRows_) {
    cutCells_.resize(static_cast<std::size_t>(lines) * kScreenColumns);
    const auto statusRow = cells_.begin() + static_cast<std::ptrdiff_t>(imageRows_ - 1) * kScreenColumns;
    std::copy_n(cells_.begin(), (lines - 1) * kScreenColumns, cutCells_.begin());
    std::copy_n(statusRow, kScreenColumns, cutCells_.begin() + static_cast<std::ptrdiff_t>(lines - 1) * kScreenColumns);
    cells = cutCells_.data();
  }
  FrameWriter::Frame f;
  f.lines = lines;
  f.columns = columns_;
  f.cells = cells;
  f.shown = shown;
  f.textTop = 1;
  f.textBottom = std::min(imageRows_, lines) - 2;
  if (cursorVisible_) {
    if (lines >= imageRows_ || cursorRow_ < lines) f.cursorLine = cursorRow_ - 1;
    else if (cursorRow_ == imageRows_) f.cursorLine = lines - 1;
    f.cursorColumn = cursorColumn_ - 1;
  }
  writer_->update(f, out);
}

void TtyTerminal::handleSignals() {
  if (gQuitSignal) {
    int signal = gQuitSignal;
    leaveFullScreen();
    dieBy(signal);
  }
  if (gStopRequested) {
    gStopRequested = 0;
    stopForJobControl();
  }
  if (gContinued) {
    gContinued = 0;
    if (fullScreen_ && !suspended_) {
      // After an outside stop the shell may have drawn over the screen.
      enterModes();
    }
  }
  if (gResized) {
    gResized = 0;
    if (fullScreen_ && !suspended_) {
      querySize();
      writer_->invalidate();
      if (haveImage_) draw();
    }
  }
}

void TtyTerminal::stopForJobControl() {
  bool wasShown = fullScreen_ && !suspended_;
  if (wasShown) leaveModes();
  struct sigaction dfl {}, ours {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  ::sigaction(SIGTSTP, &ours, nullptr);
  gContinued = 0;
  if (wasShown) {
    querySize();
    enterModes();
  }
}

TtyTerminal::Read TtyTerminal::readOne(int timeoutMs) {
  screen_->source->beginKey();
  DecodedInput in = decoder_.next(*screen_->source, timeoutMs);
  switch (in.kind) {
    case DecodedInput::Kind::Nothing:
      return Read::Nothing;
    case DecodedInput::Kind::Key:
      mouse_.releaseAll();
      keys_.push_back(std::move(in.key));
      return Read::Input;
    case DecodedInput::Kind::Mouse: {
      std::string wheel = wheelKey(in.mouse);
      if (!wheel.empty()) {
        keys_.push_back(std::move(wheel));
        return Read::Input;
      }
      mouse_.apply(in.mouse, lines_, imageRows_);
      mouseChanged_ = true;
      return Read::Input;
    }
    case DecodedInput::Kind::FocusLost:
      mouse_.releaseAll();
      mouseChanged_ = true;
      return Read::Input;
    case DecodedInput::Kind::Dropped:
      return Read::Consumed;
  }
  return Read::Consumed;
}

bool TtyTerminal::waitForInput(int timeoutMs) {
  if (!fullScreen_ || suspended_) return plainWait(timeoutMs);
  double deadline = monotonicMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  while (true) {
    handleSignals();
    if (!keys_.empty() || mouseChanged_) {
      mouseChanged_ = false;
      return true;
    }
    int left = -1;
    if (timeoutMs >= 0) {
      double ms = deadline - monotonicMs();
      if (ms <= 0 && !screen_->source->holding() && !decoder_.hasPending()) return false;
      left = ms <= 0 ? 0 : static_cast<int>(ms) + 1;
    }
    // Bytes already read wait in the source; the descriptor would not show them.
    if (screen_->source->holding() || decoder_.hasPending()) left = 0;
    if (readOne(left) == Read::Nothing && timeoutMs >= 0 && deadline - monotonicMs() <= 0) return false;
  }
}

std::string TtyTerminal::pollKey() {
  if (fullScreen_ && !suspended_) {
    handleSignals();
    while (keys_.empty() && readOne(0) != Read::Nothing) {
    }
  } else if (keys_.empty()) {
    plainWait(0);
  }
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool TtyTerminal::inputPending() {
  if (!keys_.empty()) return true;
  if (!fullScreen_ || suspended_) return false;
  // Bytes already read wait in the source; the descriptor would not show them.
  if (screen_->source->holding() || decoder_.hasPending()) return true;
  pollfd p{screen_->fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

void TtyTerminal::flushKeys() {
  keys_.clear();
  decoder_.clear();
  if (fullScreen_ && !suspended_) {
    screen_->source->clear();
    ::tcflush(screen_->fd, TCIFLUSH);
  } else if (plainFd_ >= 0) {
    ::tcflush(plainFd_, TCIFLUSH);
  }
}

void TtyTerminal::beep() {
  if (fullScreen_ && !suspended_) {
    writeOut(beepString_);
    return;
  }
  int fd = plainTty();
  if (fd >= 0) writeAll(fd, "\a");
}

// The size outside full screen: of the terminal, or of standard output.
struct winsize TtyTerminal::plainSize() {
  struct winsize w {};
  int fd = plainTty();
  if ((fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &w) == 0 && w.ws_row > 0 && w.ws_col > 0) ||
      (::ioctl(1, TIOCGWINSZ, &w) == 0 && w.ws_row > 0 && w.ws_col > 0))
    return w;
  w.ws_row = 25;
  w.ws_col = 80;
  return w;
}

int TtyTerminal::rows() { return fullScreen_ ? lines_ : plainSize().ws_row; }

int TtyTerminal::columns() { return fullScreen_ ? columns_ : plainSize().ws_col; }

int TtyTerminal::mouseButtonCount() {
  if (mouseButtons_ >= 0) return mouseButtons_;
  // Before full screen: ask terminfo without touching the terminal.
  const char* term = std::getenv("TERM");
  mouseButtons_ = 0;
  if (!term || !*term || std::strcmp(term, "linux") == 0 || std::strcmp(term, "dumb") == 0) return mouseButtons_;
  if (loadDescription(term) && !capability("kmous").empty()) mouseButtons_ = 2;
  return mouseButtons_;
}

// The terminal's description is read once: TERM does not change while the
// viewer runs, and nothing of it depends on the terminal device.
bool TtyTerminal::loadDescription(const char* term) {
  if (described_ == Description::NotAsked) {
    gDescription = TerminalDescription::find(term);
    int err = 0;
    described_ = (gDescription || ::setupterm(term, -1, &err) == 0) ? Description::Loaded : Description::Unknown;
  }
  return described_ == Description::Loaded;
}

void TtyTerminal::suspend() {
  if (!fullScreen_ || suspended_) return;
  leaveModes();
  suspended_ = true;
}

void TtyTerminal::resume() {
  if (!fullScreen_ || !suspended_) return;
  suspended_ = false;
  querySize();
  enterModes();
}

void TtyTerminal::writePlain(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char ch : cp437) {
    auto c = static_cast<unsigned char>(ch);
    if (c == 10)
      out += '\n';
    else if (c == 13)
      out += '\r';
    else
      appendGlyph(out, c, utf8_);
  }
  writePlainBytes(1, out);
}

int TtyTerminal::plainTty() {
  if (plainFd_ < 0) plainFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return plainFd_;
}

bool TtyTerminal::plainWait(int timeoutMs) {
  if (!keys_.empty()) return true;
  int fd = plainTty();
  if (fd < 0) return false;
  struct termios saved;
  if (::tcgetattr(fd, &saved) != 0) return false;
  struct termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  SignalSet signals;
  gQuitSignal = 0;
  gStopRequested = 0;
  {
    HeldSignals held;
    signals.install(quitSignals(), onQuit);
    signals.install(SIGTSTP, onStop);
  }
  ::tcsetattr(fd, TCSANOW, &raw);
  setPlainMouse(mouseWanted_);
  mouseChanged_ = false;
  double deadline = monotonicMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  while (keys_.empty() && !mouseChanged_) {
    int left = -1;
    if (timeoutMs >= 0) {
      double ms = deadline - monotonicMs();
      left = ms <= 0 ? 0 : static_cast<int>(ms) + 1;
    }
    int r = waitReadable(fd, left);
    if (gQuitSignal) {
      int signal = gQuitSignal;
      setPlainMouse(false);
      ::tcsetattr(fd, TCSANOW, &saved);
      signals.restore();
      dieBy(signal);
    }
    if (gStopRequested) {
      gStopRequested = 0;
      const bool mouse = plainMouse_;
      setPlainMouse(false);
      ::tcsetattr(fd, TCSANOW, &saved);
      stopForJobControl();
      ::tcsetattr(fd, TCSANOW, &raw);
      setPlainMouse(mouse);
      continue;
    }
    if (r > 0) {
      plainReadAvailable();
      continue;
    }
    if (r == 0) break;
  }
  if (plainMouse_) {
    setPlainMouse(false);
    // The release of a click that ended the wait may be on its way already;
    // it must not reach the shell after the viewer ends.
    if (mouseChanged_) ::tcflush(fd, TCIFLUSH);
  }
  ::tcsetattr(fd, TCSANOW, &saved);
  const bool input = !keys_.empty() || mouseChanged_;
  mouseChanged_ = false;
  return input;
}

void TtyTerminal::plainReadAvailable() {
  std::string bytes;
  char buffer[256];
  // The rest of an escape sequence gets the same short delay as in full screen.
  do {
    ssize_t n = ::read(plainFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno != EAGAIN)) terminalGone();
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  } while (bytes.find('\x1b') != std::string::npos && bytes.size() < 4096 && waitReadable(plainFd_, 25) > 0);
  BufferSource source(bytes);
  KeyDecoder decoder;
  while (!source.empty() || decoder.hasPending()) {
    DecodedInput in = decoder.next(source, 0);
    if (in.kind == DecodedInput::Kind::Key) keys_.push_back(std::move(in.key));
    // A click counts where the viewer asks for presses (the more pause);
    // the wheel does nothing here.
    if (in.kind == DecodedInput::Kind::Mouse && !isWheel(in.mouse)) {
      mouse_.apply(in.mouse, 1, 1);
      mouseChanged_ = true;
    }
  }
}

}  // namespace dolv
