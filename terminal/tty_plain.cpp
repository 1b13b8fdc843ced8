// The terminal outside full-screen mode: plain output to standard output
// as glyphs, and key waits that put /dev/tty in cbreak mode only while they
// wait (with mouse reports on while the viewer uses the mouse).
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/posix_io.h"
#include "terminal/tty_input.h"
#include "terminal/tty_signals.h"
#include "terminal/tty_terminal.h"
#include "text/cp437.h"

namespace dolv {

namespace {

void writePlainBytes(int fd, std::string_view bytes) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &old);
  writeAll(fd, bytes);
  ::sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace

// Mouse reports in plain mode, on only inside a key wait.
void TtyTerminal::setPlainMouse(bool on) {
  if (on == plainMouse_) return;
  const int fd = plainTty();
  if (fd < 0) return;
  plainMouse_ = on;
  writeAll(fd, on ? kMouseOn : kMouseOff);
}

void TtyTerminal::putBackPlainWait() {
  setPlainMouse(false);
  ::tcsetattr(plainWait_->fd, TCSANOW, &plainWait_->user);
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
  if (plainFd_ < 0) plainFd_ = openTerminal();
  return plainFd_;
}

bool TtyTerminal::plainWait(int timeoutMs) {
  if (!keys_.empty()) return true;
  int fd = plainTty();
  PlainWait wait;
  wait.fd = fd;
  if (fd < 0 || ::tcgetattr(fd, &wait.user) != 0) {
    // The terminal went away (EIO; after a hang-up /dev/tty cannot even be
    // opened, ENXIO): no key can come, and a caller waiting for one would
    // spin. That ends the viewer as the hang-up would have.
    if (errno == EIO || errno == ENXIO) {
      noteTerminalGone();
      actOnSignals();
    }
    return false;
  }
  wait.ours = wait.user;
  wait.ours.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  wait.ours.c_lflag |= NOFLSH;  // as in full screen: a signal key flushes nothing the wait wrote
  wait.ours.c_cc[VMIN] = 1;
  wait.ours.c_cc[VTIME] = 0;

  SignalSet signals;
  clearPendingSignals();
  signals.installPlainWait();
  plainWait_ = &wait;
  ::tcsetattr(fd, TCSANOW, &wait.ours);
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
    actOnSignals();
    if (r > 0) {
      if (readPlainInput(fd, keys_, mouse_)) mouseChanged_ = true;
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
  ::tcsetattr(fd, TCSANOW, &wait.user);
  plainWait_ = nullptr;
  const bool input = !keys_.empty() || mouseChanged_;
  mouseChanged_ = false;
  return input;
}

}  // namespace dolv
