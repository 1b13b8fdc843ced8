#include "platform/posix_random_access_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/posix_io.h"

namespace dolv {

PosixRandomAccessFile::~PosixRandomAccessFile() {
  if (mapped_) ::munmap(mapped_, mappedBytes_);
  if (fd_ >= 0) ::close(fd_);
}

// Mapped with its pages in place at once: the index is read whole straight
// after, and faults one page at a time would cost more than the reading.
const void* PosixRandomAccessFile::map(std::uint64_t offset, std::size_t count) {
  if (mapped_ || count == 0) return nullptr;
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset / page * page;
  const std::size_t bytes = count + static_cast<std::size_t>(offset - start);
  void* at = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, static_cast<off_t>(start));
  if (at == MAP_FAILED) return nullptr;
  mapped_ = at;
  mappedBytes_ = bytes;
  return static_cast<const char*>(at) + (offset - start);
}

// A text window read that takes up bytes of the window read before it is
// the view moving over text it has just shown (a key's redraw reads its
// window again, a line or a page on): it and the window reads after it are
// served from one block kept in memory while the block holds them. The
// first screen, the document's header and index, and every large read go
// to the file. The file is the viewer's own program, which the system
// keeps from being written while it runs.
Result<std::size_t> PosixRandomAccessFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) {
  const bool window = count >= kWindowMin && count <= kWindowMax;
  const bool revisits = window && offset < lastEnd_ && lastStart_ < offset + count;
  if (window) {
    lastStart_ = offset;
    lastEnd_ = offset + count;
  }
  if (window && (held(offset, count) || (revisits && fillBlock(offset) && held(offset, count)))) {
    const std::uint64_t end = std::min<std::uint64_t>(offset + count, blockStart_ + blockBytes_);
    const auto n = static_cast<std::size_t>(end > offset ? end - offset : 0);
    std::memcpy(buffer, block_.get() + (offset - blockStart_), n);
    return n;
  }
  return readFile(offset, buffer, count);
}

std::uint64_t PosixRandomAccessFile::size() {
  struct stat st;
  if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

Result<std::size_t> PosixRandomAccessFile::readFile(std::uint64_t offset, void* buffer, std::size_t count) {
  if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return std::size_t{0};
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    std::uint64_t at = offset + done;
    if (at > static_cast<std::uint64_t>(LLONG_MAX)) break;
    ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errnoReason(path_, errno));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool PosixRandomAccessFile::held(std::uint64_t offset, std::size_t count) const {
  if (!block_ || offset < blockStart_) return false;
  const std::uint64_t end = blockStart_ + blockBytes_;
  return offset + count <= end || (blockAtEnd_ && offset <= end);
}

bool PosixRandomAccessFile::fillBlock(std::uint64_t offset) {
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kBlockBytes);
  blockStart_ = offset > kBlockBefore ? offset - kBlockBefore : 0;
  auto n = readFile(blockStart_, block_.get(), kBlockBytes);
  if (!n) {
    block_.reset();
    return false;
  }
  blockBytes_ = *n;
  blockAtEnd_ = *n < kBlockBytes;
  return true;
}

}  // namespace dolv
