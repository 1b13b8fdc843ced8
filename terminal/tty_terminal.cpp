#include "terminal/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/posix_io.h"
#include "terminal/key_table.h"
#include "terminal/terminfo.h"
#include "terminal/tty_input.h"
#include "terminal/tty_signals.h"
#include "text/visible_text.h"

namespace dolv {

namespace {

// xterm as shipped sends Alt-m as the character U+00ED (its metaSendsEscape
// is off, eightBitInput on), which would leave every Alt command dead. Its
// modes 1036 and 1039 make Alt and Meta send ESC first: saved, set, and put
// back as they were on the way out. A terminal that does not know them
// ignores them; terminfo's smm (8-bit meta input) is the opposite and is
// never sent.
constexpr const char* kAltModesOn = "\x1b[?1036;1039s\x1b[?1036;1039h";
constexpr const char* kAltModesBack = "\x1b[?1036;1039r";

TtyTerminal* gActive = nullptr;

void restoreAtExit() {
  if (gActive) gActive->leaveFullScreen();
}

std::terminate_handler gPreviousTerminate = nullptr;

void restoreOnTerminate() {
  if (gActive) gActive->leaveFullScreen();
  if (gPreviousTerminate) gPreviousTerminate();
  std::abort();
}

// The whole number that environment variable `name` holds, where it lies in
// `least`..`most`.
std::optional<int> environmentNumber(const char* name, long least, long most) {
  const char* e = std::getenv(name);
  if (!e || !*e) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(e, &end, 10);
  if (!end || *end || v < least || v > most) return std::nullopt;
  return static_cast<int>(v);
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

TtyTerminal::TtyTerminal(int terminalFd) : givenFd_(terminalFd) {
  // The locale's name is all the terminal needs: loading the locale itself
  // (its tables and aliases) would slow every start.
  utf8_ = localeNamesUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  static bool hooksInstalled = false;
  if (!hooksInstalled) {
    hooksInstalled = true;
    std::atexit(restoreAtExit);
    gPreviousTerminate = std::set_terminate(restoreOnTerminate);
  }
}

TtyTerminal::~TtyTerminal() {
  TtyTerminal::leaveFullScreen();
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
  s->fd = openTerminal();
  if (s->fd < 0) return fail(errnoReason("cannot open the terminal /dev/tty", errno));
  if (::tcgetattr(s->fd, &s->userModes) != 0) {
    int err = errno;
    ::close(s->fd);
    return fail(errnoReason("cannot use the terminal /dev/tty", err));
  }
  if (!loadDescription(term, s->fd)) {
    ::close(s->fd);
    return fail("the terminal type '" + shownTerm + "' is unknown");
  }
  const ModeStrings modes = modeStrings();
  if (!modes.canAddress) {
    ::close(s->fd);
    return fail("the terminal type '" + shownTerm + "' cannot move the cursor");
  }

  // Keys one at a time without echo; Ctrl-C and Ctrl-Z still signal, but
  // without the flush that would come with them (NOFLSH): a second Ctrl-C
  // in a burst of keys must not discard the restore string the first one
  // had the viewer write. Ctrl-S, Ctrl-Q and Ctrl-V are keys of the viewer,
  // not flow control; Enter stays a return, and a line feed sent moves down
  // only.
  s->ourModes = s->userModes;
  s->ourModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  s->ourModes.c_lflag |= NOFLSH;
  s->ourModes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  s->ourModes.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL);
  s->ourModes.c_cc[VMIN] = 1;
  s->ourModes.c_cc[VTIME] = 0;

  const int delay = environmentNumber("ESCDELAY", 0, 10000).value_or(25);
  keyTable_ = std::make_unique<KeyTable>(terminfoKeys());
  s->source = std::make_unique<TtySource>(s->fd, *keyTable_, delay);
  mouseButtons_ = mouseButtonsOf(term);
  beepString_ = modes.beep;
  if (beepString_.empty()) beepString_ = "\a";
  TerminalStrings strings = terminalStrings();
  if (ownColours_) strings.colours = 0;
  marginsOff_ = !strings.autoMargins && modes.autoMargins;
  writer_ = std::make_unique<FrameWriter>(strings, utf8_);

  enterString_ = modes.enterScreen + modes.keypadOn + kAltModesOn;
  if (marginsOff_) enterString_ += modes.marginsOff;
  // What setLeaveString puts after the writer's reset, read here while the
  // description is surely the one loaded for this terminal.
  leaveModesString_ = modes.keypadOff;
  if (marginsOff_) leaveModesString_ += modes.marginsOn;
  ownScreen_ = !modes.leaveScreen.empty();
  if (!ownScreen_) clearBelow_ = modes.clearBelow;
  leaveModesString_ += modes.leaveScreen;
  clearPendingSignals();
  setEmergencyRestore(s->fd, s->userModes);
  s->signals.installFullScreen();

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
      if (auto v = environmentNumber(variable, 1, 9999)) return *v;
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
  leaveString_ += writer_->resetString(lines_) + leaveModesString_;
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
  armEmergencyRestore(true);
}

void TtyTerminal::leaveModes(bool forGood) {
  armEmergencyRestore(false);
  // Where the user's screen does not come back, what follows the viewer
  // starts at the model's cursor, not where resetting the scroll region left
  // the cursor (its home). Leaving for good also ends that row, as the line
  // end a console's command interpreter writes before its prompt: the
  // shell's prompt then comes on the blanked last row. Leaving for a while
  // (the command shell, Ctrl-Z) clears what is below the cursor, so the
  // shell writes on blank rows.
  const int line = ownScreen_ ? -1 : cursorLine(lines_);
  std::string bytes = leaveString_;
  if (line >= 0) {
    bytes += writer_->addressOf(line, std::min(cursorColumn_, columns_) - 1);
    bytes += forGood ? std::string("\r\n") : clearBelow_;
  }
  writeOut(bytes);
  ::tcsetattr(screen_->fd, TCSADRAIN, &screen_->userModes);
}

void TtyTerminal::leaveFullScreen() {
  if (!fullScreen_) return;
  fullScreen_ = false;
  if (gActive == this) gActive = nullptr;
  if (!suspended_) leaveModes(true);
  suspended_ = false;
  armEmergencyRestore(false);
  screen_->signals.restore();
  ::close(screen_->fd);
  screen_.reset();
  writer_.reset();
  decoder_.clear();
}

void TtyTerminal::present(const ScreenImage& image) {
  // The model is at most the terminal stack's maximum; cells of a larger
  // image past it are not kept.
  const int rows = std::clamp(image.rows, 1, kMaxTerminalRows);
  const int columns = std::clamp(image.columns, 1, kMaxTerminalColumns);
  // A screen of fewer rows than the last (50 or 43 back to 25) leaves the
  // terminal rows below it blank: the writer starts from a cleared screen.
  if (haveImage_ && rows < imageRows_ && writer_) writer_->invalidate();
  damage_ = image.damage;
  if (!imageDrawn_ || rows != imageRows_ || columns != imageColumns_ || lines_ < rows) damage_.known = false;
  imageDrawn_ = false;
  keepImage(image, rows, columns);
  imageRows_ = rows;
  imageColumns_ = columns;
  cursorRow_ = image.cursorRow;
  cursorColumn_ = image.cursorColumn;
  cursorVisible_ = image.cursorVisible;
  haveImage_ = true;
  if (fullScreen_ && !suspended_) draw();
}

// The image's cells into cells_, which holds the image before it. Where
// the image's damage record says how the two differ, only that is copied:
// the moved rows change places, as the console's did, and the changed rows
// are copied.
void TtyTerminal::keepImage(const ScreenImage& image, int rows, int columns) {
  const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  const auto width = static_cast<std::ptrdiff_t>(columns);
  const ScreenDamage& d = image.damage;
  const bool given = image.cells || image.rowCells;
  const bool follows = given && haveImage_ && d.known && cells_.size() == count && rows == imageRows_ &&
                       columns == imageColumns_ && image.columns == columns;
  const int moved = d.scroll > 0 ? d.scroll : -d.scroll;
  const bool bandFits = d.scroll == 0 || (d.scrollTop >= 0 && d.scrollBottom < rows && moved <= d.scrollBottom - d.scrollTop);
  if (!follows || !bandFits) {
    cells_.assign(count, Cell{});
    rowAt_.resize(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      rowAt_[static_cast<std::size_t>(r)] = cells_.data() + r * width;
      if (given) std::copy_n(image.row(r), columns, rowAt_[static_cast<std::size_t>(r)]);
    }
    return;
  }
  // The rows that came in are among the changed ones.
  if (d.scroll != 0) {
    const auto band = rowAt_.begin() + d.scrollTop, bandEnd = rowAt_.begin() + d.scrollBottom + 1;
    std::rotate(band, d.scroll > 0 ? band + d.scroll : bandEnd + d.scroll, bandEnd);
  }
  for (int r = 0; r < rows; ++r)
    if (d.rowChanged(r)) std::copy_n(image.row(r), columns, rowAt_[static_cast<std::size_t>(r)]);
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
  frameRows_.assign(rowAt_.begin(), rowAt_.begin() + shown);
  if (lines >= 1 && lines < imageRows_) frameRows_[static_cast<std::size_t>(lines - 1)] = rowAt_.back();
  FrameWriter::Frame f;
  f.lines = lines;
  f.columns = columns_;
  f.rowCells = frameRows_.data();
  f.width = imageColumns_;
  f.shown = shown;
  f.textTop = 1;
  f.textBottom = std::min(imageRows_, lines) - 2;
  if (cursorVisible_) {
    f.cursorLine = cursorLine(lines);
    f.cursorColumn = cursorColumn_ - 1;
  }
  if (damage_.known) f.damage = &damage_;
  writer_->update(f, out);
  damage_.known = false;
  imageDrawn_ = true;
}

// A terminal shorter than the image shows the model's last row on its own
// last row and none of the rows between.
int TtyTerminal::cursorLine(int lines) const {
  if (lines >= imageRows_ || cursorRow_ < lines) return cursorRow_ - 1;
  return cursorRow_ == imageRows_ ? lines - 1 : -1;
}

// The one place where recorded signals are acted on, in full screen and in
// a plain-mode key wait alike. A quit signal puts back what this terminal
// changed and ends the process by it; Ctrl-Z puts it back, stops, and sets
// it up again on resume; a resume after an outside stop and a resize redraw.
void TtyTerminal::actOnSignals() {
  const PendingSignals pending = pendingSignals();
  if (pending.quit) {
    if (plainWait_) putBackPlainWait();
    leaveFullScreen();
    dieBy(pending.quit);
  }
  if (pending.stop) {
    clearStop();
    const bool wasShown = fullScreen_ && !suspended_;
    const bool mouse = plainMouse_;
    if (plainWait_) {
      putBackPlainWait();
    } else if (wasShown) {
      leaveModes();
    }
    stopAsCtrlZ();
    if (plainWait_) {
      ::tcsetattr(plainWait_->fd, TCSANOW, &plainWait_->ours);
      setPlainMouse(mouse);
    } else if (wasShown) {
      querySize();
      enterModes();
      sizeChanged_ = true;  // the window may have changed while stopped
    }
  }
  if (pending.continued) {
    clearContinued();
    // After an outside stop the shell may have drawn over the screen.
    if (fullScreen_ && !suspended_) enterModes();
  }
  if (pending.resized) {
    clearResized();
    if (fullScreen_ && !suspended_) {
      querySize();
      writer_->invalidate();
      if (haveImage_) draw();
      // The wait ends, so that the viewer can fit its screen to the new size.
      sizeChanged_ = true;
    }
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
      mouse_.apply(in.mouse, lines_, imageRows_, imageColumns_);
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
  nothingWaiting_ = false;
  if (!fullScreen_ || suspended_) return plainWait(timeoutMs);
  const double deadline = timeoutMs < 0 ? 0 : monotonicMs() + timeoutMs;  // read only with a limit
  while (true) {
    actOnSignals();
    if (!keys_.empty() || mouseChanged_ || sizeChanged_) {
      mouseChanged_ = false;
      sizeChanged_ = false;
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
    actOnSignals();
    // Right after an inputPending that found nothing (the console asks it
    // before it presents) a second look would find what it found: a key that
    // has come since waits for the wait that follows an empty answer.
    if (!std::exchange(nothingWaiting_, false)) {
      while (keys_.empty() && readOne(0) != Read::Nothing) {
      }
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
  // Keys that came together came in that read. One that comes within a
  // millisecond after it (faster than any key repeat) costs one frame more,
  // and the wait that follows takes it at once; the look it saves is the
  // dearest part of a held key's work.
  constexpr double kFreshReadMs = 1;
  if (screen_->source->drainedWithin(kFreshReadMs)) {
    nothingWaiting_ = true;
    return false;
  }
  pollfd p{screen_->fd, POLLIN, 0};
  const int r = ::poll(&p, 1, 0);
  nothingWaiting_ = r == 0;
  return r > 0 && (p.revents & POLLIN) != 0;
}

void TtyTerminal::flushKeys() {
  nothingWaiting_ = false;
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

int TtyTerminal::rows() { return fullScreen_ ? lines_ : plainSize().ws_row; }

int TtyTerminal::columns() { return fullScreen_ ? columns_ : plainSize().ws_col; }

int TtyTerminal::mouseButtonCount() {
  // Before full screen: ask terminfo without touching the terminal.
  if (mouseButtons_ < 0) mouseButtons_ = mouseButtonsOf(std::getenv("TERM"));
  return mouseButtons_;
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

int TtyTerminal::openTerminal() {
  if (givenFd_ >= 0) return ::fcntl(givenFd_, F_DUPFD_CLOEXEC, 0);
  return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace dolv
