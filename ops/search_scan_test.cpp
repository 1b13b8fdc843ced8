#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ops/search.h"
#include "ops/search_pattern.h"
#include "ops/search_testing.h"
#include "text/decode.h"
#include "text/unicode.h"

namespace dolv {
namespace {

// Code page 437 bytes as a case-blind comparison sees them: the simple case
// folding of the character each shows. Two bytes are alike when their
// characters fold alike, which is the rule the search keeps.
std::u32string foldedCp437(std::string_view bytes) {
  static const std::array<char32_t, 256> folded = [] {
    std::array<char32_t, 256> f{};
    for (int i = 0; i < 256; ++i) {
      const char b = static_cast<char>(i);
      f[i] = text::simpleFold(text::readChar(Charset::Cp437, std::string_view(&b, 1)).character);
    }
    return f;
  }();
  std::u32string out(bytes.size(), U' ');
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = folded[static_cast<std::uint8_t>(bytes[i])];
  return out;
}

// A line of every byte is found in itself, ignoring case, typed as the
// characters the screen shows, folded or not, at any alignment; so is its
// folded form, which an exact search does not find.
TEST_F(SearchTest, EveryByteIsFoundAsTheCharacterShown) {
  std::string line;
  for (int b = 0; b < 256; ++b)
    if (b != '\n') line += static_cast<char>(b);
  line += "abcdefghijklmnopqrstuvwxyz{|}`@[";
  const std::string typed = typedCp437(line);
  const std::string folded = foldSearchText(Charset::Cp437, typed);
  for (std::size_t shift = 0; shift < 8; ++shift) {
    SCOPED_TRACE(shift);
    t.loadLines({std::string(shift, '-') + line});
    for (const std::string* text : {&typed, &folded}) {
      t.viewer.search = SearchState{};
      searchDocument(t.viewer, *text, 1, -1);
      EXPECT_EQ(t.viewer.search.foundColumn, static_cast<int>(shift) + 1);
      EXPECT_EQ(t.viewer.search.foundLength, static_cast<int>(line.size()));
    }
    t.viewer.search = SearchState{};
    searchDocument(t.viewer, typed, 1, 0);
    EXPECT_EQ(t.viewer.search.foundColumn, static_cast<int>(shift) + 1);
    t.viewer.search = SearchState{};
    searchDocument(t.viewer, folded, 1, 0);
    EXPECT_EQ(t.viewer.search.foundColumn, 0) << "an exact-case search does not fold";
  }
}

// The search as it was when each piece was read from the file on its own:
// the hits of the block reads must be these, one for one. Positions count
// from 1 in `text`; `start` as searchDocument takes it.
std::int64_t pieceByPieceSearch(const std::string& text, char cut, const std::string& pattern, std::int64_t start,
                                bool fold) {
  const auto size = static_cast<std::int64_t>(text.size());
  const auto length = static_cast<std::int64_t>(pattern.size());
  // Each byte as a character, folded when the search ignores case.
  auto characters = [fold](std::string_view bytes) {
    if (fold) return foldedCp437(bytes);
    std::u32string out;
    for (char b : bytes) out += static_cast<unsigned char>(b);
    return out;
  };
  auto piece = [&](std::int64_t from, std::int64_t count) {
    return characters(
        std::string_view(text).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count)));
  };
  const std::u32string wanted = characters(pattern);
  if (start > 0) {
    for (std::int64_t n = start, remaining = size - start + 1; remaining > 0;) {
      std::int64_t count = std::min<std::int64_t>(remaining, 6000);
      std::int64_t kept = count, advance = count;
      if (count < remaining) {
        std::size_t q = text.substr(static_cast<std::size_t>(n - 1), static_cast<std::size_t>(count)).rfind(cut);
        if (q != std::string::npos) {
          kept = static_cast<std::int64_t>(q);
          advance = kept + 1;
        } else {
          advance = std::max<std::int64_t>(count - (length - 1), 1);
        }
      }
      std::size_t m = piece(n, kept).find(wanted);
      if (m != std::string::npos) return n + static_cast<std::int64_t>(m);
      n += advance;
      remaining -= advance;
    }
    return 0;
  }
  std::int64_t e = std::min(-start - length - 2, size);
  for (std::int64_t remaining = e; remaining > 0;) {
    std::int64_t count = std::min<std::int64_t>(remaining, 6000);
    std::int64_t first = e - count + 1;
    std::int64_t keptFrom = 0, consumed = count;
    if (count < remaining) {
      std::size_t at = text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count)).find(cut);
      if (at != std::string::npos) {
        keptFrom = static_cast<std::int64_t>(at) + 1;
        consumed = count - static_cast<std::int64_t>(at);
      } else {
        consumed = std::max<std::int64_t>(count - (length - 1), 1);
      }
    }
    std::size_t r = piece(first + keptFrom, count - keptFrom).rfind(wanted);
    if (r != std::string::npos) return first + keptFrom + static_cast<std::int64_t>(r);
    e -= consumed;
    remaining -= consumed;
  }
  return 0;
}

// Every hit of `wanted` (code page 437 bytes) in `text` (loaded in `t`), forward from the first
// byte and backward from past the end, up to `limit` each way, is the hit of
// the piece-by-piece search. Returns how many hits there were forward.
std::size_t expectPieceByPieceHits(TestViewer& t, const std::string& text, char cut, const std::string& wanted,
                                   bool fold, std::size_t limit) {
  const std::int16_t ignoreCase = fold ? -1 : 0;
  std::vector<std::int64_t> expected, found;
  for (std::int64_t at = pieceByPieceSearch(text, cut, wanted, 1, fold); at > 0 && expected.size() < limit;
       at = pieceByPieceSearch(text, cut, wanted, at + 1, fold))
    expected.push_back(at);
  t.viewer.search = SearchState{};
  for (std::int32_t start = 1; found.size() < expected.size();) {
    const int beeps = t.terminal.beeps;
    searchDocument(t.viewer, typedCp437(wanted), start, ignoreCase);
    if (t.terminal.beeps != beeps) break;
    found.push_back(t.viewer.search.foundPosition);
    start = t.viewer.search.foundPosition + 1;
  }
  EXPECT_EQ(found, expected) << "forward";
  const std::size_t forward = expected.size();

  expected.clear();
  found.clear();
  const auto pastEnd = static_cast<std::int64_t>(text.size() + wanted.size()) + 2;
  for (std::int64_t at = pieceByPieceSearch(text, cut, wanted, -pastEnd, fold); at > 0 && expected.size() < limit;
       at = pieceByPieceSearch(text, cut, wanted, -(at + 1), fold))
    expected.push_back(at);
  t.viewer.search = SearchState{};
  t.viewer.search.foundLine = t.viewer.document.lineCount;
  for (std::int64_t start = -pastEnd; found.size() < expected.size();) {
    const int beeps = t.terminal.beeps;
    searchDocument(t.viewer, typedCp437(wanted), static_cast<std::int32_t>(start), ignoreCase);
    if (t.terminal.beeps != beeps) break;
    found.push_back(t.viewer.search.foundPosition);
    start = -(t.viewer.search.foundPosition + 1);
  }
  EXPECT_EQ(found, expected) << "backward";
  return forward;
}

// Documents larger than many read blocks, with lines of every kind (short,
// just under and over 6000 bytes, far too long to cut), occurrences placed
// across the ends of pieces and of blocks and across line terminators, and
// texts that span a terminator (found only where a piece is not cut): every
// hit forward from the first byte and backward from the end, exact and
// ignoring case, is the hit of the piece-by-piece search.
TEST_F(SearchTest, BlockReadsFindWhatPieceByPieceReadsFind) {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (const std::string terminator : {"\r\n", "\n"}) {
    std::string text;
    while (text.size() < 700000) {
      const std::uint32_t kind = next(8);
      std::size_t length = kind < 3 ? next(90) : kind < 6 ? 5990 + next(20) : kind < 7 ? 7000 + next(15000) : 0;
      std::string line(length, ' ');
      for (char& c : line) c = static_cast<char>('c' + next(16));
      text += line + terminator;
    }
    // Occurrences near piece ends (of the first pieces of searches from the
    // start, and of any line), near the 16 KB to 128 KB block ends, and anywhere.
    std::vector<std::size_t> places;
    for (std::size_t edge : {6000u, 12000u, 16384u, 49152u, 114688u, 131072u, 245760u, 376832u, 507904u})
      for (std::size_t d : {0u, 1u, 2u, 3u, 5u, 4096u}) places.insert(places.end(), {edge - d, edge + d});
    for (int i = 0; i < 40; ++i) places.push_back(next(static_cast<std::uint32_t>(text.size() - 8)));
    for (std::size_t at : places) {
      const char* needle = next(2) ? "NeEd" : "n\x82\x90\xe9";
      text.replace(at, 4, needle);
    }
    // Occurrences on both sides of line terminators.
    for (std::size_t at = text.find(terminator, 5000); at != std::string::npos && at + 12 < text.size();
         at = text.find(terminator, at + 1 + next(30000))) {
      if (text.find(terminator, at - 4) < at || text.find(terminator, at + 1) < at + terminator.size() + 4) continue;
      text.replace(at - 4, 4, "NeEd");
      text.replace(at + terminator.size(), 4, "NeEd");
    }
    const std::string patterns[] = {"NeEd", "n\x82\x90\xe9", "d" + terminator + "N", "dn", "N"};
    t.loadText(text, terminator);
    for (const std::string& pattern : patterns) {
      for (bool fold : {false, true}) {
        SCOPED_TRACE("terminator " + std::to_string(terminator.size()) + ", pattern " + pattern +
                     (fold ? ", ignoring case" : ", exact"));
        EXPECT_GT(expectPieceByPieceHits(t, text, terminator[0], pattern, fold, 150), 3u);
      }
    }
  }
}

// One line holding the pattern once, at every place, in lines of every
// length up to a few of the filter's 64-byte steps: the scan's first and
// last steps, and the starts too few for a step, all find it, both ways.
// The line's other bytes are near misses of the pattern's first byte (0x80
// and 0x92 mix the bits of its é and É) or fold to a letter of its middle.
TEST_F(SearchTest, ScanFindsThePatternAtEveryPlaceOfALine) {
  const std::string filler = "\x80\x92qQ";
  for (std::size_t length : {1u, 2u, 3u, 65u}) {
    std::string pattern = "\x82" + std::string(length > 2 ? length - 2 : 0, 'q') + (length > 1 ? "a" : "");
    for (std::size_t size = length; size < length + 140; ++size) {
      for (std::size_t at = 0; at + length <= size; ++at) {
        std::string line;
        for (std::size_t i = 0; i < size; ++i) line += filler[i % filler.size()];
        line.replace(at, length, pattern);
        t.loadText(line);  // no line end: the pattern can end at the last byte
        for (bool fold : {false, true}) {
          SCOPED_TRACE(std::to_string(length) + " bytes at " + std::to_string(at) + " of " + std::to_string(size) +
                       (fold ? ", ignoring case" : ", exact"));
          const std::string wanted = typedCp437(pattern);
          t.viewer.search = SearchState{};
          searchDocument(t.viewer, wanted, 1, fold ? -1 : 0);
          EXPECT_EQ(t.viewer.search.foundPosition, static_cast<std::int32_t>(at + 1));
          t.viewer.search = SearchState{};
          searchDocument(t.viewer, wanted, -static_cast<std::int32_t>(size + length + 3), fold ? -1 : 0);
          EXPECT_EQ(t.viewer.search.foundPosition, static_cast<std::int32_t>(at + 1));
        }
      }
    }
  }
}

// Texts of few distinct bytes, so that the vector filter's candidates and
// hits are many: bytes above 127, code page 437 letters in both cases, bytes
// that mix the bits of such a pair but fold to neither (0x80 and 0x92 beside
// 0x82 and 0x90), and ª and ÿ beside A and Y, which are no case pairs.
// Patterns of 1 to 100 bytes cut from the text, searched for forward and
// backward from many places, so that the pieces end anywhere in the filter's
// 64-byte steps: each finds what the piece-by-piece search finds.
TEST_F(SearchTest, VectorScanFindsWhatAPlainSearchFinds) {
  std::uint32_t seed = 2026;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  const std::string alphabet = "aAbB\xa6y\x98Y\x82\x90\x80\x92\x81\x9a \xff";
  for (int round = 0; round < 6; ++round) {
    std::string text;
    while (text.size() < 30000) {
      const std::uint32_t kind = next(10);
      const std::size_t length = kind < 7 ? next(130) : kind < 9 ? 5940 + next(120) : 6500 + next(3000);
      for (std::size_t i = 0; i < length; ++i) text += alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
      text += "\r\n";
    }
    t.loadText(text, "\r\n");
    for (std::size_t length : {1u, 2u, 3u, 5u, 16u, 31u, 63u, 64u, 65u, 100u}) {
      std::string pattern;
      while (pattern.empty() || pattern.find('\r') != std::string::npos) {
        pattern = text.substr(next(static_cast<std::uint32_t>(text.size() - length)), length);
      }
      for (bool fold : {false, true}) {
        const std::string wanted = typedCp437(pattern);
        for (int i = 0; i < 40; ++i) {
          auto start = static_cast<std::int32_t>(1 + next(static_cast<std::uint32_t>(text.size())));
          if (i % 2) start = -start - static_cast<std::int32_t>(length) - 1;
          SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(length) + " bytes" +
                       (fold ? ", ignoring case" : ", exact") + ", from " + std::to_string(start));
          t.viewer.search = SearchState{};
          const int beeps = t.terminal.beeps;
          searchDocument(t.viewer, wanted, start, fold ? -1 : 0);
          const std::int64_t found = t.terminal.beeps == beeps ? t.viewer.search.foundPosition : 0;
          EXPECT_EQ(found, pieceByPieceSearch(text, '\r', pattern, start, fold));
        }
      }
    }
  }
}

}  // namespace
}  // namespace dolv
