#include "ops/search_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/byte_scan.h"
#include "text/cp437.h"
#include "text/decode.h"
#include "text/unicode.h"

namespace dolv {
namespace {

TEST(SearchPattern, FoldedTextKeepsOneSpellingOfEachPair) {
  const struct {
    Charset charset;
    const char* typed;
    const char* folded;
  } cases[] = {
      {Charset::Utf8, "KRAK\u00d3W", "krak\u00f3w"},
      {Charset::Utf8, "\u0391\u03b8\u03ae\u03bd\u03b1 \u03c2", "\u03b1\u03b8\u03ae\u03bd\u03b1 \u03c3"},
      {Charset::Utf8, "\u212a\u017f", "ks"},
      {Charset::Cp437, "the caf\u00e9", "THE CAF\u00c9"},
      {Charset::Cp437, "\u03c3\u03b1\u00ff", "\u03a3\u03b1\u00ff"},  // sigma pairs there; alpha and y diaeresis do not
      {Charset::Cp437, "Gda\u0144sk", "GDA\u0144SK"},                // kept as typed where it has no byte
      {Charset::Cp1252, "\u0153\u00ff", "\u0152\u0178"},
      {Charset::Latin1, "\u00e9\u00ff", "\u00c9\u00ff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(foldSearchText(c.charset, c.typed), c.folded);
  }
}

// The characters of `bytes` (valid UTF-8), folded, each with its offset.
struct Folded {
  std::u32string characters;
  std::vector<std::size_t> offsets;  // one more than characters: the end
};

Folded foldUtf8(const std::string& bytes) {
  Folded f;
  for (std::size_t i = 0; i < bytes.size();) {
    const text::CharRead r = text::readChar(Charset::Utf8, std::string_view(bytes).substr(i));
    f.characters += text::simpleFold(r.character);
    f.offsets.push_back(i);
    i += static_cast<std::size_t>(r.length);
  }
  f.offsets.push_back(bytes.size());
  return f;
}

// Texts of letters whose case pairs are spelled in bytes of other lengths
// (k and the Kelvin sign, s and long s, Greek sigmas, Latin letters of two
// bytes, ASCII): every occurrence the scan finds, forward and backward, in
// every stretch, is the one a comparison of the folded characters finds,
// with its own length. The filters never turn an occurrence away.
TEST(SearchPattern, UnicodeFoldingFindsWhatFoldedCharactersMatch) {
  const std::vector<std::string> alphabet = {"k",      "K",      "\u212a", "s", "S", "\u017f", "\u03c3", "\u03a3",
                                             "\u03c2", "\u00e9", "\u00c9", "a", " ", "\u65e5", "\u0130", "i"};
  std::uint32_t seed = 99;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 40; ++round) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
    const Folded doc = foldUtf8(text);
    for (int p = 0; p < 6; ++p) {
      std::string typed;
      const std::uint32_t length = 1 + next(5);
      for (std::uint32_t i = 0; i < length; ++i) typed += alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
      const SearchPattern pattern(Charset::Utf8, typed, true);
      ASSERT_TRUE(pattern.findable());
      const std::u32string wanted = foldUtf8(typed).characters;
      // The occurrences by the folded characters: start and end offsets.
      std::vector<std::pair<std::size_t, std::size_t>> expected;
      for (std::size_t k = 0; k + wanted.size() <= doc.characters.size(); ++k)
        if (doc.characters.compare(k, wanted.size(), wanted) == 0)
          expected.emplace_back(doc.offsets[k], doc.offsets[k + wanted.size()]);
      for (int s = 0; s < 20; ++s) {
        const std::size_t from = next(static_cast<std::uint32_t>(text.size()));
        const std::size_t to = from + next(static_cast<std::uint32_t>(text.size() - from + 1));
        SCOPED_TRACE("round " + std::to_string(round) + ", " + typed + ", bytes " + std::to_string(from) + " to " +
                     std::to_string(to));
        std::int64_t first = 0, last = 0;
        std::size_t firstLength = 0;
        for (const auto& [b, e] : expected) {
          if (b < from || e > to) continue;
          if (first == 0) {
            first = static_cast<std::int64_t>(b - from) + 1;
            firstLength = e - b;
          }
          last = static_cast<std::int64_t>(b - from) + 1;
        }
        EXPECT_EQ(findOccurrence(pattern, text.data() + from, to - from, true), first);
        EXPECT_EQ(findOccurrence(pattern, text.data() + from, to - from, false), last);
        if (first > 0) {
          EXPECT_EQ(pattern.matchAt(text.data() + from + first - 1, text.data() + to), firstLength);
        }
      }
    }
  }
}

// The filters look at few bytes: the first lets at most 8 byte values pass
// (the spellings of a letter's case pair, and a few more), and in UTF-8 it
// looks past the bytes that start characters, unless the text is one byte
// long at its shortest. Their soundness, that no occurrence is turned away,
// is the scan's test above and the fuzz target's.
TEST(SearchPattern, FiltersLookAtFewBytes) {
  auto passes = [](const BytesFilter& f, int b) {
    const auto v = static_cast<std::uint8_t>(b);
    if (f.cases == 1) return v == f.value1;
    bool pass = static_cast<std::uint8_t>(v | f.mask1) == f.value1;
    if (f.cases == 3) pass = pass || static_cast<std::uint8_t>(v | f.mask2) == f.value2;
    return pass;
  };
  const struct {
    Charset charset;
    const char* text;
    bool ignoreCase;
  } cases[] = {
      {Charset::Cp437, "\u00fcber", true},    {Charset::Cp437, "the end", true},
      {Charset::Cp437, "\u00e4\u00c4", true}, {Charset::Utf8, "krak\u00f3w", true},
      {Charset::Utf8, "\u03b8s", true},       {Charset::Utf8, "k", true},
      {Charset::Utf8, "\u0416\u0436", false}, {Charset::Cp1252, "\u00ff\u0161", true},
      {Charset::Latin1, "x\u00e9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const SearchPattern p(c.charset, c.text, c.ignoreCase);
    ASSERT_TRUE(p.findable());
    ASSERT_LE(p.firstOffset(), p.secondOffset());
    ASSERT_LT(p.secondOffset(), p.minLength());
    int passing = 0;
    for (int b = 0; b < 256; ++b) {
      passing += passes(p.first(), b);
      if (c.charset == Charset::Utf8 && p.minLength() > 1 && b >= 0xC0) {
        EXPECT_FALSE(passes(p.first(), b)) << b;
      }
    }
    EXPECT_LE(passing, 8);
  }
}

}  // namespace
}  // namespace dolv
