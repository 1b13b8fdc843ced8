#include "ops/search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "config/case_fold.h"
#include "document/document.h"
#include "ops/viewer.h"

namespace dolv {
namespace {

constexpr std::int64_t kPieceBytes = kWindowBytes;

// The fold table copied once, so folding a piece is one lookup per byte
// rather than a call per byte.
const std::array<std::uint8_t, 256>& foldTable() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = foldByte(static_cast<std::uint8_t>(i));
    return t;
  }();
  return table;
}

// Folds `size` bytes of `from` into `to`, eight at a time while they are
// plain ASCII (a-z lose 0x20, found without a branch per byte); a word with a
// byte above 127 goes through the table, which holds the code page 850
// letters.
void foldBytes(const char* from, char* to, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const auto& table = foldTable();
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, from + i, 8);
    if (word & kHigh) {
      for (std::size_t j = i; j < i + 8; ++j) to[j] = static_cast<char>(table[static_cast<std::uint8_t>(from[j])]);
      continue;
    }
    std::uint64_t atLeastA = word + (0x80 - 'a') * kOnes;
    std::uint64_t aboveZ = word + (0x80 - 'z' - 1) * kOnes;
    std::uint64_t lower = atLeastA & ~aboveZ & kHigh;
    word -= lower >> 2;
    std::memcpy(to + i, &word, 8);
  }
  for (; i < size; ++i) to[i] = static_cast<char>(table[static_cast<std::uint8_t>(from[i])]);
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

// One-based position of the first occurrence, 0 when there is none.
std::int64_t findFirst(const char* data, std::size_t size, std::string_view pattern) {
  if (pattern.empty() || pattern.size() > size) return 0;
  const void* hit = memmem(data, size, pattern.data(), pattern.size());
  return hit ? static_cast<const char*>(hit) - data + 1 : 0;
}

// One-based position of the last occurrence, 0 when there is none: candidates
// come from memrchr on the pattern's first byte, right to left.
std::int64_t findLast(const char* data, std::size_t size, std::string_view pattern) {
  const std::size_t length = pattern.size();
  if (length == 0 || length > size) return 0;
  const int first = static_cast<unsigned char>(pattern[0]);
  std::size_t limit = size - length + 1;  // candidate starts lie in [0, limit)
  while (limit > 0) {
    const void* found = memrchr(data, first, limit);
    if (!found) return 0;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    if (std::memcmp(data + at + 1, pattern.data() + 1, length - 1) == 0) return static_cast<std::int64_t>(at) + 1;
    limit = at;
  }
  return 0;
}

char cutByte(const Document& doc) { return doc.terminator.empty() ? '\n' : doc.terminator[0]; }

// Document position of the first occurrence at `start` or later, 0 for none.
std::int64_t searchForward(const Document& doc, std::string_view text, std::int64_t start, bool fold) {
  const char cut = cutByte(doc);
  const auto length = static_cast<std::int64_t>(text.size());
  BlockReader reader(doc);
  std::string folded;
  std::int64_t n = start;
  std::int64_t remaining = documentLength(doc) - start + 1;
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
      const void* q = memrchr(piece.data(), cut, static_cast<std::size_t>(size));
      if (q) {
        kept = static_cast<const char*>(q) - piece.data();
        advance = kept + 1;
      } else {
        advance = std::max<std::int64_t>(size - (length - 1), 1);
      }
    }
    const char* searched = piece.data();
    if (fold) {
      folded.resize(static_cast<std::size_t>(kept));
      foldBytes(piece.data(), folded.data(), folded.size());
      searched = folded.data();
    }
    std::int64_t m = findFirst(searched, static_cast<std::size_t>(kept), text);
    if (m > 0) return n + m - 1;
    n += advance;
    remaining -= advance;
  }
  return 0;
}

// Document position of the last occurrence that ends at `end` or before, 0 for none.
std::int64_t searchBackward(const Document& doc, std::string_view text, std::int64_t end, bool fold) {
  const char cut = cutByte(doc);
  const auto length = static_cast<std::int64_t>(text.size());
  BlockReader reader(doc);
  std::string folded;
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
    const char* kept = piece.data() + keptFrom;
    auto keptSize = static_cast<std::size_t>(size - keptFrom);
    if (fold) {
      folded.resize(keptSize);
      foldBytes(kept, folded.data(), keptSize);
      kept = folded.data();
    }
    std::int64_t r = findLast(kept, keptSize, text);
    if (r > 0) return first + keptFrom + r - 1;
    e -= consumed;
    remaining -= consumed;
  }
  return 0;
}

std::int16_t toLine(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}

// The line that holds file position `target`: the smallest k in [low, high]
// with lineIndex[k] >= target. A bound that does not hold the answer (a
// search state from before the document changed) falls back to all lines.
int lineOfPosition(const Document& doc, std::int64_t target, int low, int high) {
  const int count = std::min<int>(doc.lineCount, static_cast<int>(doc.lineIndex.size()) - 1);
  if (count < 1) return 1;
  auto bisect = [&](int lo, int hi) {
    while (lo < hi) {
      int k = (lo + hi) / 2;
      if (doc.lineIndex[k] < target) {
        lo = k + 1;
      } else {
        hi = k;
      }
    }
    return lo;
  };
  low = std::clamp(low, 1, count);
  high = std::clamp(high, low, count);
  int k = bisect(low, high);
  bool holds = (k == 1 || doc.lineIndex[k - 1] < target) && (k == count || doc.lineIndex[k] >= target);
  return holds ? k : bisect(1, count);
}

}  // namespace

std::int32_t RINSTR(std::string_view text, std::string_view pattern) {
  return static_cast<std::int32_t>(findLast(text.data(), text.size(), pattern));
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
  const bool fold = ignoreCase == -1;

  console.writeCells(std::string(1, start > 0 ? '\x10' : '\x11'), statusRow, 80,
                     static_cast<std::uint8_t>(status.attribute + 128), false);

  SearchState& search = viewer.search;
  std::int64_t hit = 0;
  int low = 1;
  int high = doc.lineCount;
  if (start > 0) {
    hit = searchForward(doc, wanted, start, fold);
    low = search.foundLine;
  } else {
    std::int64_t end = -std::int64_t{start} - length - 2;
    if (end >= 1) hit = searchBackward(doc, wanted, end, fold);
    high = search.foundLine;
  }

  if (hit <= 0) {
    console.beep();
    console.setColours(status.foreground, status.background);
    console.moveCursor(2, 1);
    console.clearToEndOfRow();
    console.printText("String \"" + wanted + "\" not found", true);
    viewer.run.keepRow = 2;
    return;
  }

  const std::int64_t target = std::int64_t{doc.textStart} + hit;
  const int k = lineOfPosition(doc, target, low, high);
  const std::int64_t column = target - (std::int64_t{doc.lineIndex[k - 1]} + doc.terminatorLength) + 1;
  search.foundLine = static_cast<std::int16_t>(k);
  search.foundColumn = toLine(column);
  search.foundPosition = static_cast<std::int32_t>(hit);
  viewer.view.topLine = static_cast<std::int16_t>(std::max(k - 3, 1));
  viewer.view.leftColumn = toLine(std::max<std::int64_t>(column + length - 80, 1));
}

}  // namespace dolv
