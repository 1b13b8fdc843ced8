// A file of the real disk read at any position, as the program file is read.
// Reads use pread, so a file that shrinks while it is viewed gives short
// reads instead of a crash; only a large line index is mapped (map), from
// the running program, which the system keeps from being written. The
// writers of the real disk copy from its descriptor within the kernel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/file_system.h"

namespace dolv {

class PosixRandomAccessFile : public RandomAccessFile {
 public:
  // Takes over `fd`; `path` names the file in reasons.
  PosixRandomAccessFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixRandomAccessFile() override;

  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t count) override;
  std::uint64_t size() override;
  const void* map(std::uint64_t offset, std::size_t count) override;

  int descriptor() const { return fd_; }

 private:
  static constexpr std::size_t kWindowMin = 1024, kWindowMax = 8 * 1024;  // a text window's read
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static constexpr std::uint64_t kBlockBefore = 24 * 1024;  // room for the view to move back

  Result<std::size_t> readFile(std::uint64_t offset, void* buffer, std::size_t count);
  // Whether the block answers a read: it holds the bytes, or all the file
  // has of them (it ends where the file ended).
  bool held(std::uint64_t offset, std::size_t count) const;
  // A new block around `offset`, which holds a window read there; false,
  // and no block, where it cannot be read (the read itself then goes to the
  // file and reports its own error).
  bool fillBlock(std::uint64_t offset);

  int fd_;
  std::string path_;
  void* mapped_ = nullptr;  // one mapping, unmapped with the file
  std::size_t mappedBytes_ = 0;
  std::uint64_t lastStart_ = 0, lastEnd_ = 0;  // the window read before
  std::unique_ptr<char[]> block_;
  std::uint64_t blockStart_ = 0;
  std::size_t blockBytes_ = 0;
  bool blockAtEnd_ = false;
};

}  // namespace dolv
