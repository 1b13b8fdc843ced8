#include "platform/posix_io.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace dolv {

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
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

std::string errnoReason(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

}  // namespace dolv
