// The few host file operations dolv-attach needs: reads, and the atomic
// replacement of its output (a temporary file in the output's directory,
// synced, then renamed over it), so a failed or interrupted run leaves the
// old output as it was and no temporary file behind.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/result.h"

namespace dolv {

// Reads `file` from offset `from` to `end` in pieces of `buffer`'s size,
// handing each to `use`, which may fail; a reason names `path`.
template <typename Use>
Result<void> readPieces(RandomAccessFile& file, std::uint64_t from, std::uint64_t end, const std::string& path,
                        std::vector<char>& buffer, Use use) {
  for (std::uint64_t at = from; at < end;) {
    auto n = file.readAt(at, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - at)));
    if (!n) return fail(path + ": " + n.error());
    if (*n == 0) return fail(path + ": the file shrank while it was read");
    if (auto used = use(std::string_view(buffer.data(), *n)); !used) return used;
    at += *n;
  }
  return {};
}

// The whole file; the reason names the path and the cause. A file larger
// than `limit` bytes is refused.
Result<std::string> readWholeFile(const std::string& path, std::uint64_t limit = UINT64_MAX);
// Whether the two paths name the same file (device and inode); false when
// either does not exist. "-" is standard input, as it is open.
bool sameFile(const std::string& a, const std::string& b);
// The modification time of a file as seconds since the epoch, or -1.
long long modificationTime(const std::string& path);
// A host file opened for reading.
class HostFile : public RandomAccessFile {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override;
  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t count) override;
  std::uint64_t size() override;

 private:
  int fd_;
};

// An executable written atomically, with mode 0755 & ~umask: the bytes go to
// an unnamed file in the target's directory (O_TMPFILE), which commit()
// syncs and links under the target's name (or under a temporary name renamed
// over the target). Where the file system has no unnamed files, a named
// temporary file is used, removed when the output is dropped or when any
// catchable signal ends the run. A symbolic link is followed and its target
// replaced. Until commit() succeeds the target is untouched. SIGXFSZ is
// ignored: a write past the file size limit fails with its reason (EFBIG).
class AtomicOutput {
 public:
  static Result<std::unique_ptr<AtomicOutput>> create(const std::string& path);
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;
  ~AtomicOutput();

  Result<void> append(std::string_view bytes);
  // Overwrites bytes already appended, from `offset` on.
  Result<void> writeAt(std::uint64_t offset, std::string_view bytes);
  // Grows the output by `count` bytes, zeros until written with writeAt.
  Result<void> reserve(std::uint64_t count);
  // Starts writing to the disk what was appended since the last call, without
  // waiting: the sync of the commit then has little left to do.
  void startWriteback();
  // Reads back bytes written, from `offset` on.
  Result<std::size_t> readAt(std::uint64_t offset, char* into, std::size_t count);
  std::uint64_t size() const { return size_; }
  Result<void> commit();

 private:
  AtomicOutput() = default;
  Result<void> linkUnnamed();
  std::string requested_, path_, dir_, base_, temp_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t writtenBack_ = 0;  // bytes whose writeback startWriteback() started
};

// The directory of the running program (from /proc/self/exe), or empty.
std::string ownDirectory();
// A RandomAccessFile on a host path, for the test viewer.
Result<std::unique_ptr<RandomAccessFile>> openHostFile(const std::string& path);
// A text to be read more than once: a regular file as it is; a pipe, a FIFO
// or another stream ("-" is standard input) copied first to a temporary file
// that no name reaches. A directory is refused.
Result<std::unique_ptr<HostFile>> openText(const std::string& path);

}  // namespace dolv
