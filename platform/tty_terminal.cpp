#include "platform/ncurses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "platform/cp437.h"
#include "platform/posix_io.h"

// term.h defines macros named after capabilities; none may leak below.
#undef lines
#undef columns

namespace dolv {

namespace {

constexpr const char* kMouseOn = "\x1b[?1002h\x1b[?1006h\x1b[?1004h";
constexpr const char* kMouseOff = "\x1b[?1004l\x1b[?1006l\x1b[?1002l";
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

volatile sig_atomic_t gQuitSignal = 0;
volatile sig_atomic_t gStopRequested = 0;
volatile sig_atomic_t gContinued = 0;

// The emergency path: everything a fatal-signal handler needs, prepared in
// advance so the handler only calls write and tcsetattr.
volatile sig_atomic_t gEmergencyArmed = 0;
int gEmergencyFd = -1;
struct termios gEmergencyModes;
char gRestore[512];
std::size_t gRestoreLength = 0;

NcursesTerminal* gActive = nullptr;

void onQuit(int signal) { gQuitSignal = signal; }
void onStop(int) { gStopRequested = 1; }
void onContinue(int) { gContinued = 1; }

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

// Installs handlers for a set of signals and puts the old ones back later.
class SignalSet {
 public:
  template <std::size_t N>
  void install(const int (&signals)[N], void (*handler)(int)) {
    for (int s : signals) install(s, handler);
  }
  void install(int signal, void (*handler)(int)) {
    struct sigaction action {}, old {};
    ::sigaction(signal, nullptr, &old);
    // A signal the parent told us to ignore (nohup, a background job) stays ignored.
    if (old.sa_handler == SIG_IGN && handler != onFatal) return;
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read must return and look at the flags
    ::sigaction(signal, &action, &old);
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

bool usableString(const char* s) { return s && s != reinterpret_cast<const char*>(-1); }

const char* capability(const char* name) {
  const char* s = ::tigetstr(const_cast<char*>(name));
  return usableString(s) ? s : "";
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
  sigset_t block, old;
  sigemptyset(&block);
  for (int s : kQuitSignals) sigaddset(&block, s);
  sigaddset(&block, SIGTSTP);
  sigaddset(&block, SIGCONT);
  sigaddset(&block, SIGWINCH);
  ::sigprocmask(SIG_BLOCK, &block, &old);
  int result = -1;
  if (!gQuitSignal && !gStopRequested && !gContinued) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    struct timespec limit {};
    if (timeoutMs >= 0) {
      limit.tv_sec = timeoutMs / 1000;
      limit.tv_nsec = (timeoutMs % 1000) * 1000000L;
    }
    result = ::pselect(fd + 1, &set, nullptr, nullptr, timeoutMs >= 0 ? &limit : nullptr, &old);
    if (result < 0 && errno != EINTR) result = 0;
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return result;
}

// What ncurses hands over, as decoder items.
class CursesSource : public InputSource {
 public:
  InputItem next(int timeoutMs, bool rawByte) override {
    ::wtimeout(stdscr, timeoutMs);
    InputItem item;
    if (rawByte) {
      int c = ::wgetch(stdscr);
      if (c == ERR) return item;
      if (c >= KEY_MIN) return code(c);
      item.kind = InputItem::Kind::Char;
      item.value = static_cast<std::uint32_t>(c & 0xFF);
      return item;
    }
    wint_t c = 0;
    int r = ::wget_wch(stdscr, &c);
    if (r == ERR) return item;
    if (r == KEY_CODE_YES) return code(static_cast<int>(c));
    item.kind = InputItem::Kind::Char;
    item.value = static_cast<std::uint32_t>(c);
    return item;
  }

 private:
  static InputItem code(int c) {
    InputItem item;
    item.kind = InputItem::Kind::Code;
    switch (c) {
      case KEY_RESIZE: c = kResizeCode; break;
      case KEY_BACKSPACE: c = kBackspaceCode; break;
      case KEY_ENTER: c = kEnterCode; break;
    }
    item.value = static_cast<std::uint32_t>(c);
    return item;
  }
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

}  // namespace

struct NcursesTerminal::Screen {
  SCREEN* screen = nullptr;
  FILE* tty = nullptr;
  int fd = -1;
  struct termios userModes {};
  SignalSet signals;
  CursesSource source;
};

NcursesTerminal::NcursesTerminal() {
  // Only the character type: number formatting elsewhere stays in the C locale.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  static bool hooksInstalled = false;
  if (!hooksInstalled) {
    hooksInstalled = true;
    std::atexit(restoreAtExit);
    gPreviousTerminate = std::set_terminate(restoreOnTerminate);
  }
}

NcursesTerminal::~NcursesTerminal() {
  leaveFullScreen();
  if (plainFd_ >= 0) ::close(plainFd_);
}

Result<void> NcursesTerminal::enterFullScreen() {
  if (fullScreen_) return {};
  const char* term = std::getenv("TERM");
  if (!term || !*term) return fail("TERM is not set, so the terminal type is unknown");
  if (std::strcmp(term, "dumb") == 0) return fail("the terminal type 'dumb' cannot show a full screen");

  auto s = std::make_unique<Screen>();
  s->fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s->fd < 0) return fail(errnoReason("cannot open the terminal /dev/tty", errno));
  if (::tcgetattr(s->fd, &s->userModes) != 0) {
    int err = errno;
    ::close(s->fd);
    return fail(errnoReason("cannot use the terminal /dev/tty", err));
  }
  s->tty = ::fdopen(s->fd, "r+");
  if (!s->tty) {
    int err = errno;
    ::close(s->fd);
    return fail(errnoReason("cannot use the terminal /dev/tty", err));
  }

  // Before newterm: ncurses installs its own handlers only where none is set,
  // and its own leave keypad and mouse modes on.
  gQuitSignal = 0;
  gStopRequested = 0;
  gContinued = 0;
  s->signals.install(kQuitSignals, onQuit);
  s->signals.install(SIGTSTP, onStop);
  s->signals.install(SIGCONT, onContinue);

  s->screen = ::newterm(nullptr, s->tty, s->tty);
  if (!s->screen) {
    s->signals.restore();
    std::fclose(s->tty);
    return fail(std::string("the terminal type '") + term + "' is unknown");
  }
  if (!*capability("cup")) {
    ::endwin();
    ::delscreen(s->screen);
    s->signals.restore();
    std::fclose(s->tty);
    return fail(std::string("the terminal type '") + term + "' cannot move the cursor");
  }

  ::cbreak();
  ::noecho();
  ::nonl();
  ::intrflush(stdscr, FALSE);
  // No look for typed keys in the middle of an update: ncurses would flush
  // its output at every look, so one frame would leave in many small writes.
  ::typeahead(-1);
  ::keypad(stdscr, TRUE);
  ::curs_set(0);
  // Ctrl-S, Ctrl-Q and Ctrl-V are keys of the viewer, not flow control.
  struct termios modes;
  if (::tcgetattr(s->fd, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
    ::tcsetattr(s->fd, TCSANOW, &modes);
  }
  ::def_prog_mode();
  if (!std::getenv("ESCDELAY")) ::set_escdelay(25);

  colours_ = ::has_colors();
  pairs128_ = false;
  if (colours_) {
    ::start_color();
    // Pair 0, which no cell uses, becomes the terminal's own colours: the
    // reset at the end of every update is then one sequence shorter. Every
    // cell keeps its explicit pair, so CGA black stays black.
    ::use_default_colors();
    pairs128_ = COLORS >= 16 && COLOR_PAIRS > 128;
    // Pairs are made the first time a cell needs them (a screen uses a few).
    pairMade_.fill(false);
  }

  for (const auto& k : terminfoKeys()) {
    const char* seq = capability(k.capability);
    if (*seq) ::define_key(seq, k.code);
  }
  for (const auto& k : keySequences()) ::define_key(k.bytes.c_str(), k.code);
  mouseButtons_ = (*capability("kmous") && std::strcmp(term, "linux") != 0) ? 2 : 0;

  std::string restore = kMouseOff;
  restore += capability("sgr0");
  restore += capability("cnorm");
  restore += capability("rmkx");
  restore += capability("rmcup");
  gRestoreLength = std::min(restore.size(), sizeof gRestore);
  std::memcpy(gRestore, restore.data(), gRestoreLength);
  gEmergencyFd = s->fd;
  gEmergencyModes = s->userModes;
  s->signals.install(kFatalSignals, onFatal);
  gEmergencyArmed = 1;

  screen_ = std::move(s);
  fullScreen_ = true;
  suspended_ = false;
  gActive = this;
  ::erase();
  ::refresh();  // enters the alternate screen
  writeModes(kMouseOn);
  drawnLines_ = -1;
  if (haveImage_) draw();
  return {};
}

void NcursesTerminal::leaveFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  if (gActive == this) gActive = nullptr;
  writeModes(kMouseOff);
  if (!suspended_) ::endwin();
  suspended_ = false;
  gEmergencyArmed = 0;
  ::delscreen(screen_->screen);
  screen_->signals.restore();
  std::fclose(screen_->tty);
  screen_.reset();
  decoder_.clear();
}

void NcursesTerminal::writeModes(const char* modes) {
  if (!screen_) return;
  std::fflush(screen_->tty);
  writeAll(screen_->fd, modes);
}

void NcursesTerminal::present(const ScreenImage& image) {
  int rows = std::clamp(image.rows, 1, kMaxScreenRows);
  if (image.cells) cells_.assign(image.cells, image.cells + rows * kScreenColumns);
  else cells_.assign(static_cast<std::size_t>(rows * kScreenColumns), Cell{});
  imageRows_ = rows;
  cursorRow_ = image.cursorRow;
  cursorColumn_ = image.cursorColumn;
  cursorVisible_ = image.cursorVisible;
  haveImage_ = true;
  if (fullScreen_ && !suspended_) draw();
}

// When the text rows of the new frame are those of the last one moved up or
// down (a line scroll), stdscr's rows are moved the same way first, so only
// the rows that came in are converted and handed over again.
void NcursesTerminal::scrollLikeFrame(const std::vector<Cell>& frame, int shown) {
  const int top = 1, bottom = shown - 2;  // the text rows: not row 1, not the status row
  const int region = bottom - top + 1;
  if (region < 4) return;
  auto rowOf = [](const std::vector<Cell>& cells, int t) {
    return cells.begin() + static_cast<std::ptrdiff_t>(t) * kScreenColumns;
  };
  auto same = [&](int newRow, int oldRow) {
    return drawnValid_[oldRow] && std::equal(rowOf(frame, newRow), rowOf(frame, newRow) + kScreenColumns,
                                             rowOf(drawn_, oldRow));
  };
  for (int k = 1; k <= region / 2; ++k) {
    for (int direction : {1, -1}) {
      int shift = k * direction;
      bool match = true;
      for (int t = top; t <= bottom && match; ++t) {
        int from = t + shift;
        if (from < top || from > bottom) continue;
        match = same(t, from);
      }
      if (!match) continue;
      ::wsetscrreg(stdscr, top, bottom);
      ::scrollok(stdscr, TRUE);
      ::wscrl(stdscr, shift);
      ::scrollok(stdscr, FALSE);
      ::wsetscrreg(stdscr, 0, LINES - 1);
      std::vector<Cell> moved(drawn_);
      std::vector<bool> valid(drawnValid_);
      for (int t = top; t <= bottom; ++t) {
        int from = t + shift;
        bool inside = from >= top && from <= bottom;
        valid[t] = inside && drawnValid_[from];
        if (inside) std::copy_n(rowOf(drawn_, from), kScreenColumns, moved.begin() + static_cast<std::ptrdiff_t>(t) * kScreenColumns);
      }
      drawn_ = std::move(moved);
      drawnValid_ = std::move(valid);
      return;
    }
  }
}

void NcursesTerminal::draw() {
  int lines = LINES, cols = COLS;
  bool fresh = false;
  if (lines != drawnLines_ || cols != drawnColumns_ || imageRows_ != drawnRows_) {
    // Cells outside the 80 x R screen must be blank after a change of size.
    ::erase();
    drawnLines_ = lines;
    drawnColumns_ = cols;
    drawnRows_ = imageRows_;
    fresh = true;
  }
  const int shown = std::min(lines, imageRows_);
  const int width = std::min(cols, kScreenColumns);
  // The frame in terminal rows: a short terminal keeps the model's last row
  // (the status row) on its own last row.
  std::vector<Cell> frame(static_cast<std::size_t>(shown) * kScreenColumns);
  for (int t = 0; t < shown; ++t) {
    int m = (lines < imageRows_ && t == lines - 1) ? imageRows_ - 1 : t;
    std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(m) * kScreenColumns, kScreenColumns,
                frame.begin() + static_cast<std::ptrdiff_t>(t) * kScreenColumns);
  }
  if (fresh || drawn_.size() != frame.size()) {
    drawn_.assign(frame.size(), Cell{});
    drawnValid_.assign(static_cast<std::size_t>(shown), false);
  } else {
    scrollLikeFrame(frame, shown);
  }
  cchar_t row[kScreenColumns];
  for (int t = 0; t < shown; ++t) {
    const auto first = frame.begin() + static_cast<std::ptrdiff_t>(t) * kScreenColumns;
    // Only rows that differ from what stdscr holds are handed over again;
    // ncurses then compares and sends as before.
    if (drawnValid_[t] && std::equal(first, first + kScreenColumns,
                                     drawn_.begin() + static_cast<std::ptrdiff_t>(t) * kScreenColumns))
      continue;
    for (int c = 0; c < width; ++c) {
      const Cell& cell = first[c];
      wchar_t text[2] = {utf8_ ? static_cast<wchar_t>(cp437ToUnicode(cell.character))
                               : static_cast<wchar_t>(cp437ToAscii(cell.character)),
                         L'\0'};
      int fg = cell.attribute & 15, bg = (cell.attribute >> 4) & 7;
      attr_t attrs = (cell.attribute & 0x80) ? A_BLINK : A_NORMAL;
      short pair = 0;
      if (!colours_) {
        if (bg != 0) attrs |= A_REVERSE;
        if (fg >= 8) attrs |= A_BOLD;
      } else {
        if (pairs128_) {
          pair = static_cast<short>(1 + fg + 16 * bg);
        } else {
          pair = static_cast<short>(1 + (fg & 7) + 8 * bg);
          if (fg >= 8) attrs |= A_BOLD;
        }
        if (!pairMade_[pair]) {
          int shownFg = pairs128_ ? fg : fg & 7;
          int ansi = kCgaToAnsi[shownFg & 7] + (shownFg >= 8 ? 8 : 0);
          ::init_pair(pair, static_cast<short>(ansi), static_cast<short>(kCgaToAnsi[bg]));
          pairMade_[pair] = true;
        }
      }
      ::setcchar(&row[c], text, attrs, pair, nullptr);
    }
    mvadd_wchnstr(t, 0, row, width);
    drawnValid_[t] = true;
  }
  drawn_ = std::move(frame);
  int cursorLine = -1;
  if (cursorVisible_) {
    if (lines >= imageRows_ || cursorRow_ < lines) cursorLine = cursorRow_ - 1;
    else if (cursorRow_ == imageRows_) cursorLine = lines - 1;
  }
  if (cursorLine >= 0 && cursorLine < lines && cursorColumn_ >= 1 && cursorColumn_ <= width) {
    ::wmove(stdscr, cursorLine, cursorColumn_ - 1);
    ::curs_set(1);
  } else {
    ::curs_set(0);
  }
  ::wnoutrefresh(stdscr);
  ::doupdate();
}

void NcursesTerminal::handleSignals() {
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
      ::clearok(curscr, TRUE);
      draw();
    }
  }
}

void NcursesTerminal::stopForJobControl() {
  bool wasShown = fullScreen_ && !suspended_;
  if (wasShown) {
    writeModes(kMouseOff);
    ::endwin();
  }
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
    ::reset_prog_mode();
    ::keypad(stdscr, TRUE);
    ::refresh();
    writeModes(kMouseOn);
    ::clearok(curscr, TRUE);
    drawnLines_ = -1;
    if (haveImage_) draw();
  }
}

NcursesTerminal::Read NcursesTerminal::readOne(int timeoutMs) {
  DecodedInput in = decoder_.next(screen_->source, timeoutMs);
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
      mouse_.apply(in.mouse, LINES, imageRows_);
      mouseChanged_ = true;
      return Read::Input;
    }
    case DecodedInput::Kind::FocusLost:
      mouse_.releaseAll();
      mouseChanged_ = true;
      return Read::Input;
    case DecodedInput::Kind::Resize:
      drawnLines_ = -1;
      if (haveImage_) draw();
      return Read::Consumed;
    case DecodedInput::Kind::Dropped:
      return Read::Consumed;
  }
  return Read::Consumed;
}

bool NcursesTerminal::waitForInput(int timeoutMs) {
  if (!fullScreen_ || suspended_) return plainWait(timeoutMs);
  double deadline = monotonicMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  while (true) {
    handleSignals();
    if (!keys_.empty() || mouseChanged_) {
      mouseChanged_ = false;
      return true;
    }
    // ncurses may already hold bytes it read ahead; the descriptor would not show them.
    Read r = readOne(0);
    if (r == Read::Input) continue;
    if (r == Read::Consumed) continue;
    int left = -1;
    if (timeoutMs >= 0) {
      double ms = deadline - monotonicMs();
      if (ms <= 0) return false;
      left = static_cast<int>(ms) + 1;
    }
    waitReadable(screen_->fd, left);
  }
}

std::string NcursesTerminal::pollKey() {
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

void NcursesTerminal::flushKeys() {
  keys_.clear();
  decoder_.clear();
  if (fullScreen_ && !suspended_) {
    ::flushinp();
  } else if (plainFd_ >= 0) {
    ::tcflush(plainFd_, TCIFLUSH);
  }
}

void NcursesTerminal::beep() {
  if (fullScreen_ && !suspended_) {
    ::beep();
    return;
  }
  int fd = plainTty();
  if (fd >= 0) writeAll(fd, "\a");
}

int NcursesTerminal::rows() {
  if (fullScreen_) return LINES;
  struct winsize w {};
  int fd = plainTty();
  if ((fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &w) == 0 && w.ws_row > 0) || (::ioctl(1, TIOCGWINSZ, &w) == 0 && w.ws_row > 0))
    return w.ws_row;
  return 25;
}

int NcursesTerminal::columns() {
  if (fullScreen_) return COLS;
  struct winsize w {};
  int fd = plainTty();
  if ((fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &w) == 0 && w.ws_col > 0) || (::ioctl(1, TIOCGWINSZ, &w) == 0 && w.ws_col > 0))
    return w.ws_col;
  return 80;
}

int NcursesTerminal::mouseButtonCount() {
  if (mouseButtons_ >= 0) return mouseButtons_;
  // Before full screen: ask terminfo without touching the terminal.
  const char* term = std::getenv("TERM");
  mouseButtons_ = 0;
  if (!term || !*term || std::strcmp(term, "linux") == 0 || std::strcmp(term, "dumb") == 0) return mouseButtons_;
  int err = 0;
  TERMINAL* saved = cur_term;
  if (::setupterm(term, -1, &err) == OK) {
    if (*capability("kmous")) mouseButtons_ = 2;
    ::del_curterm(cur_term);
  }
  ::set_curterm(saved);
  return mouseButtons_;
}

void NcursesTerminal::suspend() {
  if (!fullScreen_ || suspended_) return;
  writeModes(kMouseOff);
  ::def_prog_mode();
  ::endwin();
  suspended_ = true;
}

void NcursesTerminal::resume() {
  if (!fullScreen_ || !suspended_) return;
  suspended_ = false;
  ::reset_prog_mode();
  ::refresh();
  writeModes(kMouseOn);
  ::clearok(curscr, TRUE);
  drawnLines_ = -1;
  if (haveImage_) draw();
}

void NcursesTerminal::writePlain(std::string_view cp437) {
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

int NcursesTerminal::plainTty() {
  if (plainFd_ < 0) plainFd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return plainFd_;
}

bool NcursesTerminal::plainWait(int timeoutMs) {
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
  signals.install(kQuitSignals, onQuit);
  signals.install(SIGTSTP, onStop);
  ::tcsetattr(fd, TCSANOW, &raw);
  double deadline = monotonicMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  while (keys_.empty()) {
    int left = -1;
    if (timeoutMs >= 0) {
      double ms = deadline - monotonicMs();
      left = ms <= 0 ? 0 : static_cast<int>(ms) + 1;
    }
    int r = waitReadable(fd, left);
    if (gQuitSignal) {
      int signal = gQuitSignal;
      ::tcsetattr(fd, TCSANOW, &saved);
      signals.restore();
      dieBy(signal);
    }
    if (gStopRequested) {
      gStopRequested = 0;
      ::tcsetattr(fd, TCSANOW, &saved);
      stopForJobControl();
      ::tcsetattr(fd, TCSANOW, &raw);
      continue;
    }
    if (r > 0) {
      plainReadAvailable();
      continue;
    }
    if (r == 0) break;
  }
  ::tcsetattr(fd, TCSANOW, &saved);
  return !keys_.empty();
}

void NcursesTerminal::plainReadAvailable() {
  std::string bytes;
  char buffer[256];
  // The rest of an escape sequence gets the same short delay as in full screen.
  do {
    ssize_t n = ::read(plainFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  } while (bytes.find('\x1b') != std::string::npos && bytes.size() < 4096 && waitReadable(plainFd_, 25) > 0);
  BufferSource source(bytes);
  KeyDecoder decoder;
  while (!source.empty() || decoder.hasPending()) {
    DecodedInput in = decoder.next(source, 0);
    if (in.kind == DecodedInput::Kind::Key) keys_.push_back(std::move(in.key));
  }
}

}  // namespace dolv
