#include "document/document.h"

#include <algorithm>

namespace dolv {
namespace {

// Reads at a file position (1-based) until `count` bytes or the end of the
// file; a read error counts as the end, since line text never fails to read.
std::size_t readAtPosition(const Document& doc, std::int64_t position, char* into, std::size_t count) {
  if (!doc.programFile || position < 1 || count == 0) return 0;
  std::size_t done = 0;
  while (done < count) {
    auto got = doc.programFile->readAt(static_cast<std::uint64_t>(position - 1) + done, into + done, count - done);
    if (!got.ok() || *got == 0) break;
    done += *got;
  }
  return done;
}

bool validLine(int line) { return line >= 1 && line <= kMaxLines; }

}  // namespace

std::int32_t lineStart(const Document& doc, int line) {
  if (!validLine(line)) return 0;
  return static_cast<std::int32_t>(std::int64_t{doc.lineIndex[line - 1]} + doc.terminatorLength);
}

std::int32_t lineLength(const Document& doc, int line) {
  if (!validLine(line)) return 0;
  std::int64_t length = std::int64_t{doc.lineIndex[line]} - doc.lineIndex[line - 1] - doc.terminatorLength;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(length, INT32_MIN, INT32_MAX));
}

void fetchTextWindow(Document& doc, std::int32_t position) {
  fetchTextWindowAt(doc, std::max<std::int64_t>(std::int64_t{position} - kWindowLead, 1), kWindowBytes);
}

void fetchTextWindowAt(Document& doc, std::int64_t position, std::int64_t count) {
  const std::int64_t start = std::clamp<std::int64_t>(position, 1, INT32_MAX);
  const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, kWindowBytes));
  doc.windowStart = static_cast<std::int32_t>(start);
  doc.textWindow.resize(n);
  doc.textWindow.resize(readAtPosition(doc, start, reinterpret_cast<char*>(doc.textWindow.data()), n));
}

std::string_view windowBytes(const Document& doc, std::int64_t position, std::int64_t count) {
  const std::int64_t from = position - doc.windowStart;
  const auto held = static_cast<std::int64_t>(doc.textWindow.size());
  if (doc.windowStart < 1 || from < 0 || from >= held || count <= 0) return {};
  const std::int64_t n = std::min(count, held - from);
  return {reinterpret_cast<const char*>(doc.textWindow.data()) + from, static_cast<std::size_t>(n)};
}

std::size_t readIntoBuffer(const Document& doc, std::int64_t position, char* into, std::size_t count) {
  return readAtPosition(doc, position, into, count);
}

std::int64_t documentLength(const Document& doc) {
  if (!doc.programFile) return 0;
  std::int64_t size = static_cast<std::int64_t>(doc.programFile->size());
  return std::max<std::int64_t>(size - doc.textStart, 0);
}

}  // namespace dolv
