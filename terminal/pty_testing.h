// A child process on a pseudo-terminal of its own, for the tests of the
// terminal backend. Only tests include this.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace dolv {

// The backend on a pseudo-terminal of its own: `body` runs in a child
// process whose controlling terminal is the pty's slave, so /dev/tty is that
// pty; the test reads what the child writes to it and types into it.
class PtyChild {
 public:
  explicit PtyChild(const std::function<int()>& body, const char* term = "xterm", int rows = 25, int columns = 80) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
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

}  // namespace dolv
