#include "platform/file_system.h"

#include <algorithm>

namespace dolv {

Result<void> OutputFile::copyFrom(RandomAccessFile& source, std::uint64_t offset, std::uint64_t count) {
  constexpr std::uint64_t kPieceBytes = 64 * 1024;
  std::string piece;
  while (count > 0) {
    piece.resize(static_cast<std::size_t>(std::min(count, kPieceBytes)));
    std::size_t got = 0;
    while (got < piece.size()) {
      auto n = source.readAt(offset + got, piece.data() + got, piece.size() - got);
      if (!n.ok() || *n == 0) break;
      got += *n;
    }
    if (got == 0) break;
    if (auto written = write(std::string_view(piece.data(), got)); !written) return written;
    if (got < piece.size()) break;
    offset += got;
    count -= got;
  }
  return {};
}

}  // namespace dolv
