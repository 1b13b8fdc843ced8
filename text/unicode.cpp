/*
 * Looks up cell widths and case foldings by binary search in tables of runs, which must stay
 * sorted by first code point. simpleFold applies a run's delta forwards and caseVariants undoes it
 * over every run, so both must read step and count alike.
 */
#include "text/unicode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "text/decode.h"

namespace dolv::text {
namespace {

struct FoldRun {
  char32_t first;
  std::int32_t delta;
  std::uint16_t count;
  std::uint8_t step;
};

#include "text/unicode_tables.inc"

}  // namespace

int displayWidth(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return 1;
  if (c >= 0x110000) return -1;
  // A run holds its first code point above two bits of width + 1 (0 for -1, 3 for 2). Ending the
  // key in 3 finds a run that starts at c itself.
  const std::uint32_t key = (static_cast<std::uint32_t>(c) << 2) | 3;
  const std::uint32_t* run = std::upper_bound(std::begin(kWidthRuns), std::end(kWidthRuns), key) - 1;
  return static_cast<int>(*run & 3) - 1;
}

char32_t simpleFold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  const FoldRun* run = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                                        [](char32_t v, const FoldRun& r) { return v < r.first; });
  if (run == std::begin(kFoldRuns)) return c;
  --run;
  const char32_t offset = c - run->first;
  // With step 2, an odd offset falls between the mapped characters and stays unchanged.
  if (offset % run->step != 0 || offset / run->step >= run->count) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta);
}

int caseVariants(char32_t folded, char32_t* out, int capacity) {
  int count = 0;
  auto add = [&](char32_t c) {
    if (count < capacity) out[count] = c;
    ++count;
  };
  add(folded);
  for (const FoldRun& run : kFoldRuns) {
    // The run maps first + i * step to that plus delta, for i below count.
    const auto offset = static_cast<std::int64_t>(folded) - run.delta - run.first;
    if (offset >= 0 && offset % run.step == 0 && offset / run.step < run.count) add(run.first + offset);
  }
  // count can exceed capacity, so the sort stops at what was written; `folded` keeps its first
  // place.
  if (count > 2 && capacity > 1) std::sort(out + 1, out + std::min(count, capacity));
  return count;
}

char32_t cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
  return byte;
}

}  // namespace dolv::text
