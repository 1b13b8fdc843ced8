// Small POSIX helpers shared by the real backends: complete writes that
// survive EINTR and short writes, and the one place an errno becomes words.
#pragma once

#include <string>
#include <string_view>

namespace dolv {

// Writes all of `bytes` to `fd`, retrying on EINTR and short writes. Returns
// 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes);

// "PATH: reason" for an errno.
std::string errnoReason(const std::string& path, int error);

}  // namespace dolv
