#include "terminal/tty_input.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "terminal/tty_signals.h"

namespace dolv {

namespace {

bool isWheel(const MouseReport& r) {
  return r.kind == MouseReport::Kind::WheelUp || r.kind == MouseReport::Kind::WheelDown;
}

// Bytes read in plain mode, as decoder items.
class BufferSource : public InputSource {
 public:
  explicit BufferSource(std::string bytes) : bytes_(std::move(bytes)), source_(bytes_) {}
  InputItem next(int timeoutMs, bool rawByte) override { return source_.next(timeoutMs, rawByte); }
  bool empty() const { return source_.empty(); }

 private:
  std::string bytes_;
  ByteSource source_;
};

}  // namespace

double monotonicMs() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

namespace {

struct timespec limitOf(int timeoutMs) {
  struct timespec limit {};
  limit.tv_sec = timeoutMs / 1000;
  limit.tv_nsec = (timeoutMs % 1000) * 1000000L;
  return limit;
}

// Without the wake-up pipe: the signals are held back from the look at the
// flags until the sleep, which lets them in. Four system calls a wait.
int waitWithMask(int fd, int timeoutMs) {
  const sigset_t& block = waitSignals();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &block, &old);
  int result = -1;
  if (!anySignalPending()) {
    pollfd p{fd, POLLIN, 0};
    const struct timespec limit = limitOf(timeoutMs);
    result = ::ppoll(&p, 1, timeoutMs >= 0 ? &limit : nullptr, &old);
    if (result < 0 && errno != EINTR) result = 0;
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  return result;
}

}  // namespace

// ppoll, not pselect: a descriptor numbered 1024 or more (many inherited
// ones) does not fit an fd_set.
int waitReadable(int fd, int timeoutMs) {
  const int wake = wakeDescriptor();
  if (wake < 0) return waitWithMask(fd, timeoutMs);
  const double deadline = timeoutMs > 0 ? monotonicMs() + timeoutMs : 0;
  // A signal that comes after this look at the flags, even just before the
  // sleep, has written to the wake-up pipe, which the sleep watches too.
  while (!anySignalPending()) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    const struct timespec limit = limitOf(timeoutMs);
    const int r = ::ppoll(p, 2, timeoutMs >= 0 ? &limit : nullptr, nullptr);
    if (r < 0 && errno != EINTR) return 0;
    if (r > 0 && p[1].revents != 0) drainWake();
    if (r > 0 && p[0].revents != 0) return anySignalPending() ? -1 : 1;
    if (r == 0) return 0;
    // Only the pipe, or EINTR: a byte of a signal acted on before this wait
    // began, or a new signal, which the look at the flags finds.
    if (timeoutMs > 0) {
      const double left = deadline - monotonicMs();
      timeoutMs = left <= 0 ? 0 : static_cast<int>(left) + 1;
    }
  }
  return -1;
}

InputItem TtySource::next(int timeoutMs, bool rawByte) {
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
    KeyTable::Match m = table_.match(held_);
    // The clock only for a sequence that may still grow: a whole one, as a
    // held key sends it, is taken at once.
    const double deadline = m.longerPossible ? monotonicMs() + delay_ : 0;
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

// Reads what has arrived, waiting up to `timeoutMs` for the first byte.
bool TtySource::fill(int timeoutMs) { return waitReadable(fd_, timeoutMs) > 0 && readSome(); }

// The rest of something begun: waits out `timeoutMs` whatever signal comes
// meanwhile; its flag waits for the next look.
bool TtySource::fillMore(int timeoutMs) {
  const double deadline = monotonicMs() + timeoutMs;
  while (true) {
    pollfd p{fd_, POLLIN, 0};
    const double left = deadline - monotonicMs();
    int r = ::poll(&p, 1, left <= 0 ? 0 : static_cast<int>(left) + 1);
    if (r > 0) return readSome();
    if (r == 0 || errno != EINTR || left <= 0) return false;
  }
}

bool TtySource::readSome() {
  char buffer[512];
  ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n <= 0) {
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) noteTerminalGone();
    return false;
  }
  held_.append(buffer, static_cast<std::size_t>(n));
  lastReadMs_ = monotonicMs();
  lastReadFull_ = static_cast<std::size_t>(n) == sizeof buffer;
  return true;
}

bool readPlainInput(int fd, std::deque<std::string>& keys, MouseState& mouse) {
  std::string bytes;
  char buffer[256];
  do {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno != EAGAIN)) noteTerminalGone();
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  } while (bytes.find('\x1b') != std::string::npos && bytes.size() < 4096 && waitReadable(fd, 25) > 0);
  BufferSource source(bytes);
  KeyDecoder decoder;
  bool mouseReport = false;
  while (!source.empty() || decoder.hasPending()) {
    DecodedInput in = decoder.next(source, 0);
    if (in.kind == DecodedInput::Kind::Key) keys.push_back(std::move(in.key));
    if (in.kind == DecodedInput::Kind::Mouse && !isWheel(in.mouse)) {
      mouse.apply(in.mouse, 1, 1);
      mouseReport = true;
    }
  }
  return mouseReport;
}

}  // namespace dolv
