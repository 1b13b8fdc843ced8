// Small POSIX helpers shared by the real backends: complete writes that
// survive EINTR and short writes, and the one place an errno becomes words.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

namespace dolv {

// The quit signal caught and not yet acted on (0: none). The terminal's
// handlers set it, and its next wait ends the viewer by it.
extern volatile std::sig_atomic_t gPendingQuit;

// Writes all of `bytes` to `fd`, retrying on EINTR and short writes. Returns
// 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes);

// As writeAll, but a quit signal that interrupts it, or came before it, ends
// it with EINTR: a FIFO or printer that never reads cannot keep the viewer
// from ending on Ctrl-C or SIGTERM.
int writeUnlessQuit(int fd, std::string_view bytes);

// "PATH: reason" for an errno.
std::string errnoReason(const std::string& path, int error);

}  // namespace dolv
