#include "ops/search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "document/document.h"
#include "ops/byte_scan.h"
#include "ops/prompt.h"
#include "ops/search_pattern.h"
#include "ops/viewer.h"
#include "screen/line_layout.h"
#include "screen/screen_size.h"
#include "screen/text_row.h"
#include "screen/wrap_view.h"
#include "text/decode.h"
#include "text/unicode.h"

namespace dolv {
namespace {

constexpr std::int64_t kPieceBytes = kWindowBytes;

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

// An occurrence: its document position (0 for none) and its bytes.
struct Hit {
  std::int64_t position = 0;
  std::size_t length = 0;
};

// The first occurrence at `start` or later.
Hit searchForward(const Document& doc, const SearchPattern& pattern, std::int64_t start) {
  const char cut = cutByte(doc);
  // A piece with no cut byte is followed by one that overlaps it by the
  // longest occurrence less one byte.
  const auto length = static_cast<std::int64_t>(pattern.maxLength());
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
    const std::int64_t m = findOccurrence(pattern, piece.data(), static_cast<std::size_t>(kept), true);
    if (m > 0) return {n + m - 1, pattern.matchAt(piece.data() + m - 1, piece.data() + kept)};
    n += advance;
    remaining -= advance;
  }
  return {};
}

// The last occurrence that ends at `end` or before.
Hit searchBackward(const Document& doc, const SearchPattern& pattern, std::int64_t end) {
  const char cut = cutByte(doc);
  const auto length = static_cast<std::int64_t>(pattern.maxLength());
  BlockReader reader(doc);
  std::int64_t e = std::min(end, documentLength(doc));
  std::int64_t remaining = e;
  while (remaining > 0) {
    std::int64_t size = std::min(remaining, kPieceBytes);
    std::int64_t first = e - size + 1;
    const std::string_view piece = reader.upTo(e, size);
    if (static_cast<std::int64_t>(piece.size()) < size) return {};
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
    const std::int64_t r =
        findOccurrence(pattern, piece.data() + keptFrom, static_cast<std::size_t>(size - keptFrom), false);
    if (r > 0) return {first + keptFrom + r - 1, pattern.matchAt(piece.data() + keptFrom + r - 1, piece.data() + size)};
    e -= consumed;
    remaining -= consumed;
  }
  return {};
}

std::int32_t toLine(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The leading characters of UTF-8 `text` that take at most `cells` cells
// as the console prints them.
std::string_view cutToCells(std::string_view text, int cells) {
  std::size_t at = 0;
  while (at < text.size()) {
    const text::CharRead r = text::readChar(Charset::Utf8, text.substr(at));
    const int width = r.valid ? text::displayWidth(r.character) : 1;
    const int taken = width < 0 ? 1 : width;
    if (taken > cells) break;
    cells -= taken;
    at += static_cast<std::size_t>(r.length);
  }
  return text.substr(0, at);
}

}  // namespace

std::int32_t RINSTR(std::string_view text, std::string_view pattern) {
  return static_cast<std::int32_t>(findOccurrence(SearchPattern::exactBytes(pattern), text.data(), text.size(), false));
}

void promptSearch(Viewer& viewer, char key) {
  const std::string entry = readPromptAnswer(viewer, kSearchPrompt);
  if (entry.empty()) return;

  SearchState& search = viewer.search;
  search.foundPosition = 1;
  search.foundLine = 1;
  if (key == '/') {
    search.searchText = entry;
    search.ignoreCase = 0;
  } else {
    search.searchText = foldSearchText(viewer.document.charset, entry);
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
  Document& doc = viewer.document;
  const ColourEntry& status = viewer.settings.colours.status();
  const int statusRow = viewer.view.pageLines + 5;
  auto pattern = std::make_shared<const SearchPattern>(doc.charset, wanted, ignoreCase == -1);

  // The last column of the status line's 80, or of a narrower screen.
  console.writeCells(std::string(1, start > 0 ? '\x10' : '\x11'), statusRow, std::min(textWidth(console), 80),
                     static_cast<std::uint8_t>(status.attribute + 128), false);

  SearchState& search = viewer.search;
  Hit hit;
  if (start > 0) {
    hit = searchForward(doc, *pattern, start);
  } else {
    // Occurrences that end too close before the one searched from are
    // passed over, by the shortest an occurrence can be.
    std::int64_t end = -std::int64_t{start} - static_cast<std::int64_t>(pattern->minLength()) - 2;
    if (end >= 1) hit = searchBackward(doc, *pattern, end);
  }

  if (hit.position <= 0) {
    // Nothing shows in the found-text colours: the hit the search started
    // from is no hit of this search.
    search.foundLength = 0;
    console.beep();
    console.setColours(status.foreground, status.background);
    console.moveCursor(2, 1);
    console.clearToEndOfRow();
    // The message stays on its row: a search text too long for it is cut,
    // never the words that say what happened.
    constexpr std::string_view kBefore = "String \"", kAfter = "\" not found";
    const int room = std::max(console.columns() - static_cast<int>(kBefore.size() + kAfter.size()), 0);
    console.printCharacters(std::string(kBefore) + std::string(cutToCells(wanted, room)) + std::string(kAfter), true);
    viewer.run.keepRow = 2;
    return;
  }

  const std::int64_t target = std::int64_t{doc.textStart} + hit.position;
  const std::int32_t k = lineAtPosition(doc, target);
  const std::int64_t column = target - lineStart(doc, k) + 1;
  const auto length = static_cast<std::int64_t>(hit.length);
  search.foundLine = k;
  search.foundColumn = toLine(column);
  search.foundPosition = static_cast<std::int32_t>(hit.position);
  search.foundLength = static_cast<std::int32_t>(length);
  search.findOccurrences = [pattern](std::string_view line, std::vector<FoundSpan>& out) {
    for (std::size_t from = 0; from < line.size();) {
      const std::int64_t at = findOccurrence(*pattern, line.data() + from, line.size() - from, true);
      if (at == 0) break;
      const std::size_t offset = from + static_cast<std::size_t>(at - 1);
      const std::size_t bytes = pattern->matchAt(line.data() + offset, line.data() + line.size());
      out.push_back({static_cast<std::int32_t>(offset), static_cast<std::int32_t>(bytes)});
      from = offset + std::max<std::size_t>(bytes, 1);
    }
  };
  viewer.view.topLine = std::max(k - 3, 1);
  // The view scrolls right only as far as the hit's last cell needs, by the
  // display columns of the line up to the hit's end, and back to the
  // line's start when the hit fits the screen from there.
  std::int64_t fileEnd = INT64_MAX;
  DocumentLine line(doc, k, fileEnd);
  const std::int64_t end =
      lineWidth(LineFormat{doc.charset, doc.tabWidth}, line, std::min(column - 1 + length, line.length()));
  viewer.view.leftColumn = toLine(std::max<std::int64_t>(end - textWidth(viewer.console) + 1, 1));
  // In the wrap view the hit's row is the fourth text row.
  if (viewer.view.wrap) showRow(viewer.console, viewer.document, viewer.view, k, column - 1, 3);
}

}  // namespace dolv
