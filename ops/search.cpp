#include "ops/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

#include "config/case_fold.h"
#include "document/document.h"
#include "ops/viewer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dolv {
namespace {

constexpr std::int64_t kPieceBytes = kWindowBytes;

// The fold table copied once, so a byte folds with one lookup rather than a call.
const std::array<std::uint8_t, 256>& foldTable() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = foldByte(static_cast<std::uint8_t>(i));
    return t;
  }();
  return table;
}

// The scan looks at 64 candidate starts at a time: it compares 16 bytes at
// once against the pattern's first byte and the 16 bytes L - 1 further on
// against its last byte (the GCC vector extensions, which become SSE2 on
// x86-64 and NEON on ARM, so the program runs on any processor of its
// architecture), and only a start where both agree is compared in full. In
// text that is several times faster than memmem, and a search ignoring case
// needs no folded copy of the text: it compares against every byte that
// folds to the pattern's first and last bytes.
using Bytes = std::uint8_t __attribute__((vector_size(16)));

Bytes load(const char* at) {
  Bytes v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// `byte` in each of the 16 bytes.
Bytes splat(std::uint8_t byte) { return Bytes{} + byte; }

// 0xFF in each byte of `v` that equals that byte of `w`, 0 elsewhere. Kept
// unsigned: GCC builds a needless and-not into an or of signed results.
Bytes equal(Bytes v, Bytes w) { return std::bit_cast<Bytes>(v == w); }

// One bit for each byte of `m` that matched, byte 0 in bit 0.
std::uint32_t bitsOf(Bytes m) {
#if defined(__SSE2__)
  return static_cast<std::uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(m)));
#else
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint32_t>(m[i] & 1) << i;
  return bits;
#endif
}

bool none(Bytes m) {
#if defined(__SSE2__)
  return bitsOf(m) == 0;
#else
  std::uint64_t halves[2];
  std::memcpy(halves, &m, sizeof halves);
  return (halves[0] | halves[1]) == 0;
#endif
}

// The bytes of the document that match one byte of a pattern, as the vector
// filter compares against them: `value`, or any byte that equals `value`
// once the bits of `mask` are set, or `other`. Exact, that is the byte
// itself. Ignoring case it is every byte that folds to it: the two cases of
// a letter (one bit apart, so one compare takes both), for A, O and Y also
// the code page 850 ordinal signs and y with diaeresis (`other`), and for
// the code page 850 letters their two cases and a few more bytes, which the
// full compare then turns away.
struct ByteMatch {
  Bytes mask, value, other;
};

// The text a search looks for (folded when it ignores case), and how the
// vector filter finds the places where it may start.
class Pattern {
 public:
  Pattern(std::string_view text, bool fold) : text_(text), fold_(fold) {
    const int firsts = describe(text.front(), first_);
    const int lasts = describe(text.back(), last_);
    cases_ = firsts == 0 || lasts == 0 ? 0 : std::max(firsts, lasts);
  }

  std::size_t size() const { return text_.size(); }
  // 1 when only `value` matches either end byte, 2 when `mask` is needed, 3
  // when `other` is too; 0 when an end byte matches no byte at all (a
  // lower-case letter in a folded text).
  int cases() const { return cases_; }
  const ByteMatch& first() const { return first_; }
  const ByteMatch& last() const { return last_; }

  bool matchesAt(const char* at) const {
    if (!fold_) return at[0] == text_[0] && std::memcmp(at, text_.data(), text_.size()) == 0;
    const auto& table = foldTable();
    for (std::size_t j = 0; j < text_.size(); ++j)
      if (table[static_cast<std::uint8_t>(at[j])] != static_cast<std::uint8_t>(text_[j])) return false;
    return true;
  }

 private:
  // Returns how many bytes match `wanted`: 0 to 3 (the fold table maps no
  // more than three bytes to one).
  int describe(char wanted, ByteMatch& out) const {
    std::uint8_t found[3] = {};
    int count = 0;
    for (int b = 0; b < 256; ++b) {
      const std::uint8_t seen = fold_ ? foldTable()[b] : static_cast<std::uint8_t>(b);
      if (seen == static_cast<std::uint8_t>(wanted) && count < 3) found[count++] = static_cast<std::uint8_t>(b);
    }
    const std::uint8_t mask = count > 1 ? found[0] ^ found[1] : 0;
    out = {splat(mask), splat(static_cast<std::uint8_t>(found[0] | mask)), splat(found[count > 2 ? 2 : 0])};
    return count;
  }

  std::string_view text_;
  bool fold_;
  ByteMatch first_, last_;
  int cases_ = 0;
};

// The vector filter of a pattern, its bytes held by value so that they stay
// in registers through the scan; `kCases` as Pattern::cases() says.
constexpr std::size_t kStepStarts = 64;  // the starts a filter looks at in one step

template <int kCases>
class Filter {
 public:
  explicit Filter(const Pattern& p) : last_(p.size() - 1), firstMatch_(p.first()), lastMatch_(p.last()) {}

  // One bit for each of the kStepStarts starts from `at` on where the first and
  // the last byte both match; the data must hold them all in full. Inlined
  // always: called, it would reload the bytes compared against at each step.
  [[gnu::always_inline]] std::uint64_t starts(const char* at) const {
    // Written out: the compiler keeps a loop over the four in memory.
    const Bytes m0 = both(at);
    const Bytes m1 = both(at + 16);
    const Bytes m2 = both(at + 32);
    const Bytes m3 = both(at + 48);
    if (none(m0 | m1 | m2 | m3)) return 0;
    return bitsOf(m0) | std::uint64_t{bitsOf(m1)} << 16 | std::uint64_t{bitsOf(m2)} << 32 |
           std::uint64_t{bitsOf(m3)} << 48;
  }

 private:
  Bytes both(const char* at) const { return matching(load(at), firstMatch_) & matching(load(at + last_), lastMatch_); }

  static Bytes matching(Bytes v, const ByteMatch& m) {
    if constexpr (kCases == 1) return equal(v, m.value);
    if constexpr (kCases == 2) return equal(v | m.mask, m.value);
    if constexpr (kCases == 3) return equal(v | m.mask, m.value) | equal(v, m.other);
  }

  std::size_t last_;
  ByteMatch firstMatch_, lastMatch_;
};

// One-based position of the first (`forward`) or last start of `bits`, a
// bit for each start from `from` on, where the pattern occurs; 0 for none.
// Out of line, so the scan loop keeps its values in registers.
[[gnu::noinline]] std::int64_t checkStarts(const Pattern& p, const char* data, std::size_t from, std::uint64_t bits,
                                           bool forward) {
  while (bits != 0) {
    const int k = forward ? std::countr_zero(bits) : 63 - std::countl_zero(bits);
    if (p.matchesAt(data + from + k)) return static_cast<std::int64_t>(from + k) + 1;
    bits &= ~(std::uint64_t{1} << k);
  }
  return 0;
}

// The vector scan of `count` starts, at least one step's: one-based position
// of the first (`forward`) or last occurrence, 0 when there is none.
template <int kCases>
std::int64_t scan(const Pattern& p, const char* data, std::size_t count, bool forward) {
  const Filter<kCases> filter(p);
  // Whole steps from the first start on, or back from the last; a step back
  // adds the stride's unsigned negative.
  const std::size_t stride = forward ? kStepStarts : 0 - kStepStarts;
  std::size_t from = forward ? 0 : count - kStepStarts;
  for (std::size_t steps = count / kStepStarts; steps > 0; --steps, from += stride) {
    const std::uint64_t bits = filter.starts(data + from);
    if (bits == 0) continue;
    if (std::int64_t hit = checkStarts(p, data, from, bits, forward)) return hit;
  }
  const std::size_t done = count / kStepStarts * kStepStarts;  // starts looked at
  if (done == count) return 0;
  // The last step lies at the far end and passes over the starts already seen.
  from = forward ? count - kStepStarts : 0;
  const std::uint64_t unseen = forward ? ~std::uint64_t{0} << (done - from) : ~(~std::uint64_t{0} << (count - done));
  return checkStarts(p, data, from, filter.starts(data + from) & unseen, forward);
}

// One-based position of the first (`forward`) or last occurrence, 0 when
// there is none.
std::int64_t find(const Pattern& p, const char* data, std::size_t size, bool forward) {
  if (p.size() > size) return 0;
  const std::size_t count = size - p.size() + 1;  // of starts
  if (count < kStepStarts) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = forward ? k : count - 1 - k;
      if (p.matchesAt(data + at)) return static_cast<std::int64_t>(at) + 1;
    }
    return 0;
  }
  switch (p.cases()) {
    case 1:
      return scan<1>(p, data, count, forward);
    case 2:
      return scan<2>(p, data, count, forward);
    case 3:
      return scan<3>(p, data, count, forward);
    default:
      return 0;
  }
}

// The document text read in large blocks. A search still goes piece by
// piece as if each piece were read alone (the pieces, and so the hits, are
// those of 6000-byte reads); a piece is taken from the block in memory, and
// only a piece the block does not hold whole reads a new block.
class BlockReader {
 public:
  explicit BlockReader(const Document& doc) : doc_(doc) {}

  // Up to `size` bytes from document position `n`, fewer where the file ends
  // first. A new block starts at `n` and holds at most `bound` bytes.
  std::string_view from(std::int64_t n, std::int64_t size, std::int64_t bound) {
    if (!holds(n, size)) fill(n, std::max(std::min(bound, nextBlock()), size));
    return view(n, size);
  }

  // The `size` bytes that end at document position `e`, fewer when the file
  // does not hold them all. A new block ends at `e`.
  std::string_view upTo(std::int64_t e, std::int64_t size) {
    const std::int64_t first = e - size + 1;
    if (!holds(first, size)) {
      const std::int64_t start = std::max<std::int64_t>(e - std::max(size, nextBlock()) + 1, 1);
      fill(start, e - start + 1);
    }
    return view(first, size);
  }

 private:
  // The first block is small, so a hit close by costs little; each next one
  // is twice as large, up to a size that makes the reads cheap beside the
  // search and still fits the cache.
  static constexpr std::int64_t kFirstBlockBytes = 16 * 1024;
  static constexpr std::int64_t kBlockBytes = 128 * 1024;

  std::int64_t nextBlock() {
    const std::int64_t size = blockBytes_;
    blockBytes_ = std::min(blockBytes_ * 2, kBlockBytes);
    return size;
  }

  bool holds(std::int64_t n, std::int64_t size) const { return n >= start_ && n + size <= start_ + held_; }

  void fill(std::int64_t n, std::int64_t count) {
    const auto size = static_cast<std::size_t>(std::max(count, std::int64_t{0}));
    // Never cleared first: only the bytes read are ever looked at.
    if (size > capacity_) {
      block_ = std::make_unique_for_overwrite<char[]>(size);
      capacity_ = size;
    }
    start_ = n;
    held_ = static_cast<std::int64_t>(readIntoBuffer(doc_, doc_.textStart + n, block_.get(), size));
  }

  std::string_view view(std::int64_t n, std::int64_t size) const {
    if (n < start_ || n >= start_ + held_) return {};
    const std::int64_t offset = n - start_;
    return {block_.get() + offset, static_cast<std::size_t>(std::min(size, held_ - offset))};
  }

  const Document& doc_;
  std::unique_ptr<char[]> block_;
  std::size_t capacity_ = 0;
  std::int64_t start_ = 0;  // document position of block_[0]
  std::int64_t held_ = 0;   // bytes of block_ read
  std::int64_t blockBytes_ = kFirstBlockBytes;
};

char cutByte(const Document& doc) { return doc.terminator.empty() ? '\n' : doc.terminator[0]; }

// Document position of the first occurrence at `start` or later, 0 for none.
std::int64_t searchForward(const Document& doc, const Pattern& pattern, std::int64_t start) {
  const char cut = cutByte(doc);
  const auto length = static_cast<std::int64_t>(pattern.size());
  BlockReader reader(doc);
  std::int64_t n = start;
  std::int64_t remaining = documentLength(doc) - start + 1;
  // Document positions [clearFrom, clearTo) that the last look for a cut
  // byte passed over: they hold none. With lines just under a piece long, a
  // piece without a cut is followed by one that starts just before its end,
  // whose look would otherwise pass over nearly all the same bytes again.
  std::int64_t clearFrom = 0, clearTo = 0;
  while (remaining > 0) {
    std::int64_t size = std::min(remaining, kPieceBytes);
    const std::string_view piece = reader.from(n, size, remaining);
    const auto got = static_cast<std::int64_t>(piece.size());
    if (got < size) {
      // The file ended sooner than it did when the search began: this is the last piece.
      size = got;
      remaining = got;
    }
    std::int64_t kept = size;
    std::int64_t advance = size;
    if (size < remaining) {
      const std::int64_t known = n >= clearFrom && n < clearTo ? std::min(clearTo, n + size) - n : 0;
      const void* q = memrchr(piece.data() + known, cut, static_cast<std::size_t>(size - known));
      clearFrom = n;
      clearTo = n + size;
      if (q) {
        kept = static_cast<const char*>(q) - piece.data();
        advance = kept + 1;
        clearFrom = n + advance;
      } else {
        advance = std::max<std::int64_t>(size - (length - 1), 1);
      }
    }
    std::int64_t m = find(pattern, piece.data(), static_cast<std::size_t>(kept), true);
    if (m > 0) return n + m - 1;
    n += advance;
    remaining -= advance;
  }
  return 0;
}

// Document position of the last occurrence that ends at `end` or before, 0 for none.
std::int64_t searchBackward(const Document& doc, const Pattern& pattern, std::int64_t end) {
  const char cut = cutByte(doc);
  const auto length = static_cast<std::int64_t>(pattern.size());
  BlockReader reader(doc);
  std::int64_t e = std::min(end, documentLength(doc));
  std::int64_t remaining = e;
  while (remaining > 0) {
    std::int64_t size = std::min(remaining, kPieceBytes);
    std::int64_t first = e - size + 1;
    const std::string_view piece = reader.upTo(e, size);
    if (static_cast<std::int64_t>(piece.size()) < size) return 0;
    std::int64_t keptFrom = 0;  // index of the first kept byte
    std::int64_t consumed = size;
    if (size < remaining) {
      const void* p = std::memchr(piece.data(), cut, static_cast<std::size_t>(size));
      if (p) {
        std::int64_t at = static_cast<const char*>(p) - piece.data();
        keptFrom = at + 1;
        consumed = size - at;
      } else {
        consumed = std::max<std::int64_t>(size - (length - 1), 1);
      }
    }
    std::int64_t r = find(pattern, piece.data() + keptFrom, static_cast<std::size_t>(size - keptFrom), false);
    if (r > 0) return first + keptFrom + r - 1;
    e -= consumed;
    remaining -= consumed;
  }
  return 0;
}

std::int32_t toLine(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}


}  // namespace

std::int32_t RINSTR(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  return static_cast<std::int32_t>(find(Pattern(pattern, false), text.data(), text.size(), false));
}

void promptSearch(Viewer& viewer, char key) {
  Console& console = viewer.console;
  const ColourEntry& status = viewer.settings.colours.status();
  console.setColours(status.foreground, status.background);
  console.moveCursor(2, 1);
  console.clearToEndOfRow();
  console.printText(kSearchPrompt, false);
  std::string entry = console.readLine();
  if (entry.empty() || entry == "\x1b") return;

  SearchState& search = viewer.search;
  search.foundPosition = 1;
  search.foundLine = 1;
  if (key == '/') {
    search.searchText = entry;
    search.ignoreCase = 0;
  } else {
    search.searchText = foldCase(entry);
    search.ignoreCase = -1;
  }
  searchDocument(viewer, search.searchText, 1, search.ignoreCase);
}

void searchDocument(Viewer& viewer, std::string_view text, std::int32_t start, std::int16_t ignoreCase) {
  Console& console = viewer.console;
  if (text.empty()) {
    console.beep();
    return;
  }
  // The text may be the search state's own; keep a copy before the state changes.
  const std::string wanted(text);
  const auto length = static_cast<std::int64_t>(wanted.size());
  const Document& doc = viewer.document;
  const ColourEntry& status = viewer.settings.colours.status();
  const int statusRow = viewer.view.pageLines + 5;
  const Pattern pattern(wanted, ignoreCase == -1);

  console.writeCells(std::string(1, start > 0 ? '\x10' : '\x11'), statusRow, 80,
                     static_cast<std::uint8_t>(status.attribute + 128), false);

  SearchState& search = viewer.search;
  std::int64_t hit = 0;
  if (start > 0) {
    hit = searchForward(doc, pattern, start);
  } else {
    std::int64_t end = -std::int64_t{start} - length - 2;
    if (end >= 1) hit = searchBackward(doc, pattern, end);
  }

  if (hit <= 0) {
    // Nothing shows in the found-text colours: the hit the search started
    // from is no hit of this search.
    search.foundLength = 0;
    console.beep();
    console.setColours(status.foreground, status.background);
    console.moveCursor(2, 1);
    console.clearToEndOfRow();
    console.printText("String \"" + wanted + "\" not found", true);
    viewer.run.keepRow = 2;
    return;
  }

  const std::int64_t target = std::int64_t{doc.textStart} + hit;
  const std::int32_t k = lineAtPosition(doc, target);
  const std::int64_t column = target - lineStart(doc, k) + 1;
  search.foundLine = static_cast<std::int32_t>(k);
  search.foundColumn = toLine(column);
  search.foundPosition = static_cast<std::int32_t>(hit);
  search.foundLength = static_cast<std::int32_t>(length);
  viewer.view.topLine = static_cast<std::int32_t>(std::max(k - 3, 1));
  viewer.view.leftColumn = toLine(std::max<std::int64_t>(column + length - 80, 1));
}

}  // namespace dolv
