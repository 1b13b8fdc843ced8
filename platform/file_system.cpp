/*
 * Copies a range of one file to an output, first cutting the count to what the source holds and
 * then requiring exactly that many bytes.
 */
#include "platform/file_system.h"

#include <algorithm>

namespace dolv {

std::uint64_t OutputFile::bytesHeld(RandomAccessFile& source, std::uint64_t offset, std::uint64_t count) {
  const std::uint64_t size = source.size();
  // With size 100, offset 90 and count 50 this gives 10; the comparison keeps the unsigned
  // subtraction from wrapping.
  return offset < size ? std::min(count, size - offset) : 0;
}

Result<void> OutputFile::copyFrom(RandomAccessFile& source, std::uint64_t offset, std::uint64_t count) {
  return copyThroughBuffer(source, offset, bytesHeld(source, offset, count));
}

Result<void> OutputFile::copyThroughBuffer(RandomAccessFile& source, std::uint64_t offset, std::uint64_t count) {
  // Large pieces: fewer calls, and a disk file written in whole pages.
  constexpr std::uint64_t kPieceBytes = 1024 * 1024;
  std::string piece;
  while (count > 0) {
    piece.resize(static_cast<std::size_t>(std::min(count, kPieceBytes)));
    std::size_t got = 0;
    // readAt may return less than asked, so each piece is filled before it is written.
    while (got < piece.size()) {
      auto n = source.readAt(offset + got, piece.data() + got, piece.size() - got);
      if (!n) return fail(n.error());
      if (*n == 0) return fail(kSourceEndedEarly);
      got += *n;
    }
    if (auto written = write(piece); !written) return written;
    offset += got;
    count -= got;
  }
  return {};
}

}  // namespace dolv
