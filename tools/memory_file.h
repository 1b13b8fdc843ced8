// A RandomAccessFile over bytes held in memory, so dolv-attach can run the
// viewer's own image-end rule on the viewer it has read.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace dolv {

class MemoryFile : public RandomAccessFile {
 public:
  explicit MemoryFile(const std::string& bytes) : bytes_(bytes) {}
  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset >= bytes_.size()) return std::size_t{0};
    std::size_t n = std::min<std::uint64_t>(count, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  std::uint64_t size() override { return bytes_.size(); }

 private:
  const std::string& bytes_;
};

}  // namespace dolv
