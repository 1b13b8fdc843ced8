// Test-only: reads of a document by position that the viewer itself does
// without, for the tests and the fuzz target that check the text window, the
// file reads and the block chain at their edges.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/container.h"
#include "document/document.h"

namespace dolv {

// The line's bytes from window index r (1-based), as many as `length` asks and
// the window holds; empty when r lies beyond the window's end.
inline std::string_view cutLine(const Document& doc, std::int64_t r, std::int64_t length) {
  std::int64_t from = std::max<std::int64_t>(r, 1) - 1;
  std::int64_t held = static_cast<std::int64_t>(doc.textWindow.size());
  if (length <= 0 || from >= held) return {};
  std::int64_t n = std::min<std::int64_t>(length, held - from);
  return {reinterpret_cast<const char*>(doc.textWindow.data()) + from, static_cast<std::size_t>(n)};
}

// Up to `count` bytes from file position p; fewer when the file ends sooner.
inline std::string readStretch(const Document& doc, std::int64_t position, std::int64_t count) {
  if (!doc.programFile || position < 1 || count <= 0) return {};
  std::uint64_t size = doc.programFile->size();
  if (static_cast<std::uint64_t>(position - 1) >= size) return {};
  std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), size - (position - 1));
  std::string bytes(n, '\0');
  bytes.resize(readIntoBuffer(doc, position, bytes.data(), bytes.size()));
  return bytes;
}

// Fills `buffer` from file position p, as readIntoBuffer does.
inline std::size_t readIntoBuffer(const Document& doc, std::int64_t position, std::string& buffer) {
  return readIntoBuffer(doc, position, buffer.data(), buffer.size());
}

// Offset of block k (k >= 1) of the chain behind `imageEnd`: each block before
// it is skipped by its length, checked as blockLength checks it.
inline Result<std::uint64_t> seekBlock(RandomAccessFile& file, std::uint64_t imageEnd, int k) {
  std::uint64_t offset = imageEnd;
  for (int skipped = 1; skipped < k; ++skipped) {
    auto length = blockLength(file, offset, skipped);
    if (!length.ok()) return fail(length.error());
    offset += static_cast<std::uint64_t>(*length);
  }
  return offset;
}

}  // namespace dolv
