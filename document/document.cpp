#include "document/document.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace dolv {
namespace {

// Reads at a file position (1-based) until `count` bytes or the end of the
// file; a read error counts as the end, since line text never fails to read.
std::size_t readAtPosition(const Document& doc, std::int64_t position, char* into, std::size_t count) {
  if (!doc.programFile || position < 1 || count == 0) return 0;
  std::size_t done = 0;
  while (done < count) {
    auto got = doc.programFile->readAt(static_cast<std::uint64_t>(position - 1) + done, into + done, count - done);
    // A short read is continued from `done`; a read of 0 bytes must end the loop, or a request
    // past the end would never finish.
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
  const auto count =
      static_cast<std::int32_t>(std::min<std::int64_t>(doc.lineCount, std::int64_t(doc.lineIndex.size()) - 1));
  if (count < 1) return 1;
  // Entry k gives where line k's bytes and line end end.
  const std::int64_t target = position - 1 - doc.textStart;
  std::int32_t low = 1, high = count;
  while (low < high) {
    const std::int32_t k = low + (high - low) / 2;
    if (offsetOf(doc.lineIndex[k]) <= target) {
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
  // With windowStart 1001 and 6000 bytes held, position 7000 gives `from` 5999, so 1 byte is
  // returned whatever the count.
  const std::int64_t n = std::min(count, held - from);
  return {reinterpret_cast<const char*>(doc.textWindow.data()) + from, static_cast<std::size_t>(n)};
}

std::size_t readIntoBuffer(const Document& doc, std::int64_t position, char* into, std::size_t count) {
  return readAtPosition(doc, position, into, count);
}

std::int64_t documentLength(const Document& doc) {
  if (!doc.programFile) return 0;
  std::int64_t size = static_cast<std::int64_t>(doc.programFile->size());
  const std::int64_t held = std::max<std::int64_t>(size - doc.textStart, 0);
  return doc.textBytes >= 0 ? std::min(held, doc.textBytes) : held;
}

std::string lineIndexFault(const std::uint32_t* entries, std::int32_t n, std::int64_t textBytes,
                           bool* sameEndLength) {
  // Each line holds at least its line end: E[k] & mask >= (E[k-1] & mask) + 1
  // or + 2, in 32 bits without overflow (offsets are below 2^31), four
  // entries at a time (GCC and clang make these the target's vector
  // instructions, SSE2 on x86-64), without a branch.
  using Lanes = std::uint32_t __attribute__((vector_size(16)));
  using SignedLanes = std::int32_t __attribute__((vector_size(16)));
  Lanes badLanes{}, anyLanes{}, allLanes = ~Lanes{};
  std::int32_t k = 1;
  for (; k + 3 <= n; k += 4) {
    Lanes e, previous;
    std::memcpy(&e, entries + k, sizeof e);
    std::memcpy(&previous, entries + k - 1, sizeof previous);
    // Both offsets lie below 2^31, so their difference less the line end's
    // extra byte fits a signed 32-bit lane, and one signed comparison
    // (which SSE2 has) finds a line too short.
    const SignedLanes step =
        (SignedLanes)(e & kOffsetBits) - (SignedLanes)(previous & kOffsetBits) - (SignedLanes)(e >> 31);
    badLanes |= (Lanes)(step < 1);
    anyLanes |= e;
    allLanes &= e;
  }
  std::uint32_t bad = 0, any = 0, all = kTwoByteEnd;
  for (int i = 0; i < 4; ++i) {
    bad |= badLanes[i];
    any |= anyLanes[i];
    all &= allLanes[i];
  }
  for (; k <= n; ++k) {
    const std::uint32_t e = entries[k];
    bad |= static_cast<std::uint32_t>((e & kOffsetBits) < (entries[k - 1] & kOffsetBits) + 1 + (e >> 31));
    any |= e;
    all &= e;
  }
  if (sameEndLength) *sameEndLength = (any & kTwoByteEnd) == (all & kTwoByteEnd);
  if (bad) {
    for (std::int32_t j = 1; j <= n; ++j) {
      const std::uint32_t e = entries[j];
      if ((e & kOffsetBits) < (entries[j - 1] & kOffsetBits) + 1 + (e >> 31))
        return "the line offsets do not increase at line " + std::to_string(j);
    }
  }
  if (entries[0] != 0) return "line 1 does not start at the first text byte";
  // The last line ends with the text, or one byte past it when it has no line end.
  const std::int64_t end = entries[n] & kOffsetBits;
  if (n == 0 ? textBytes != 0 : !(end == textBytes || (end == textBytes + 1 && !(entries[n] & kTwoByteEnd))))
    return "the line index does not end where the text does";
  return {};
}

}  // namespace dolv
