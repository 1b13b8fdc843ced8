#include "platform/posix_io.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace dolv {

volatile std::sig_atomic_t gPendingQuit = 0;

namespace {

int writeLoop(int fd, std::string_view bytes, bool unlessQuit) {
  while (!bytes.empty()) {
    // Checked before every write too: a signal that cut a write short
    // returns the part written, and the next write would block again.
    if (unlessQuit && gPendingQuit) return EINTR;
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

int writeAll(int fd, std::string_view bytes) { return writeLoop(fd, bytes, false); }

int writeUnlessQuit(int fd, std::string_view bytes) { return writeLoop(fd, bytes, true); }

// The C library's English descriptions, as strerror gives them in the C
// locale the viewer runs in, without strerror's message catalogue look-up
// (which would link the catalogue and character set conversion code into
// the static viewer).
std::string errnoReason(const std::string& path, int error) {
  const char* description = ::strerrordesc_np(error);
  if (!description) return path + ": Unknown error " + std::to_string(error);
  return path + ": " + description;
}

}  // namespace dolv
