#include "document/document.h"

#include <algorithm>
#include <climits>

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

bool validLine(const Document& doc, std::int32_t line) {
  return line >= 1 && line <= doc.lineCount && static_cast<std::size_t>(line) < doc.lineIndex.size();
}

std::int64_t offsetOf(std::uint32_t entry) { return entry & kOffsetBits; }
std::int64_t endBytesOf(std::uint32_t entry) { return (entry & kTwoByteEnd) ? 2 : 1; }

}  // namespace

std::int64_t lineStart(const Document& doc, std::int32_t line) {
  if (!validLine(doc, line)) return 0;
  return std::int64_t{doc.textStart} + 1 + offsetOf(doc.lineIndex[line - 1]);
}

std::int32_t lineLength(const Document& doc, std::int32_t line) {
  if (!validLine(doc, line)) return 0;
  const std::uint32_t end = doc.lineIndex[line];
  const std::int64_t length = offsetOf(end) - offsetOf(doc.lineIndex[line - 1]) - endBytesOf(end);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX));
}

std::int64_t nextLineStart(const Document& doc, std::int32_t line) {
  if (!validLine(doc, line)) return 0;
  return std::int64_t{doc.textStart} + 1 + offsetOf(doc.lineIndex[line]);
}

std::int32_t lineAtPosition(const Document& doc, std::int64_t position) {
  const std::int32_t count = std::min<std::int64_t>(doc.lineCount, std::int64_t(doc.lineIndex.size()) - 1);
  if (count < 1) return 1;
  // Line k's line end starts at the offset entry k gives less its length.
  const std::int64_t target = position - 1 - doc.textStart;
  std::int32_t low = 1, high = count;
  while (low < high) {
    const std::int32_t k = low + (high - low) / 2;
    const std::uint32_t end = doc.lineIndex[k];
    if (offsetOf(end) - endBytesOf(end) < target) {
      low = k + 1;
    } else {
      high = k;
    }
  }
  return low;
}

void fetchTextWindow(Document& doc, std::int64_t position) {
  fetchTextWindowAt(doc, std::max<std::int64_t>(position - kWindowLead, 1), kWindowBytes);
}

void fetchTextWindowAt(Document& doc, std::int64_t position, std::int64_t count) {
  const std::int64_t start = std::max<std::int64_t>(position, 1);
  const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, kWindowBytes));
  doc.windowStart = start;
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
