/*
 * Checks both text parsers by feeding them short in-memory files and comparing the exact result or
 * the exact error text. Logo output is also run through parseLogo, so the parser and the block
 * reader have to agree on what a valid logo is. The refusal tests are tables of input and message,
 * so rewording a message or changing how lines are counted means updating them too.
 */
#include "tools/text_formats.h"

#include <gtest/gtest.h>

#include "document/logo.h"

namespace dolv {
namespace {

TEST(LogoText, RunsEscapesAndLineEnds) {
  auto logo = parseLogoText("\\c1FWelcome\\c4E!\n\\\\ \\xDB\\xdb\n");
  ASSERT_TRUE(logo.ok()) << logo.error();
  // The length is given because the block holds NUL bytes, which would otherwise end the literal:
  // 2 + 7 for the first run, 2 + 1 for the second, then LF, backslash, space and two DB bytes make
  // 17.
  EXPECT_EQ(*logo, std::string("\0\x1FWelcome\0\x4E!\n\\ \xDB\xDB", 17));
  Logo runs = parseLogo(*logo);
  ASSERT_EQ(runs.problem, LogoProblem::None);
  EXPECT_EQ(runs.runs.size(), 2u);
  // CR LF files read the same, and a colour setting alone is a whole logo.
  EXPECT_EQ(*parseLogoText("\\c07a\r\nb\r\n"), std::string("\0\x07"
                                                           "a\nb",
                                                           5));
  // 9C sets bit 7, so blink is accepted: blink, background 1, foreground 12.
  EXPECT_EQ(*parseLogoText("\\c9C"), std::string("\0\x9C", 2));
}

// Colour settings at the end with no text behind them are left out, so a
// closing \c00 never leaves the logo ending in a NUL.
TEST(LogoText, ClosingColourSettingsAreDropped) {
  const struct {
    const char* name;
    const char* text;
    // A std::string, not a char pointer, since each expected logo starts with a NUL.
    std::string logo;
  } cases[] = {
      {"closing 00", "\\c1FHello\\c00", std::string("\0\x1FHello", 7)},
      {"closing 00 on its own line", "\\c1FHello\n\\c00\n", std::string("\0\x1FHello\n", 8)},
      {"two closing settings", "\\c1FHi\\c07\\c00", std::string("\0\x1FHi", 4)},
      {"00 with text after it stays", "\\c1FHi\\c00x", std::string("\0\x1FHi\0\0x", 7)},
      {"a first setting alone stays", "\\c07", std::string("\0\x07", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto logo = parseLogoText(c.text);
    // A failed parse ends the whole test here, so later cases do not run; dereferencing logo below
    // depends on it.
    ASSERT_TRUE(logo.ok()) << logo.error();
    EXPECT_EQ(*logo, c.logo);
    EXPECT_EQ(parseLogo(*logo).problem, LogoProblem::None);
  }
}

TEST(LogoText, Refusals) {
  const struct {
    const char* name;
    const char* text;
    const char* reason;
  } cases[] = {
      {"text before the colour", "Hello\\c07", "line 1: a logo starts with a colour setting \\cHH"},
      {"empty first line", "\n\\c07x", "line 1: a logo starts with a colour setting \\cHH"},
      {"empty file", "", "the logo file is empty"},
      {"bad hex", "\\c07ok\n\\cZZ", "line 2: \\c needs two hex digits"},
      {"cut escape", "\\c07ok\\x4", "line 1: \\x needs two hex digits"},
      {"NUL byte", "\\c07\\x00", "line 1: \\x00 cannot appear in a logo (it starts a colour run)"},
      {"unknown escape", "\\c07\\n", "line 1: unknown escape \\n"},
      {"lone backslash", "\\c07 \\", "line 1: a backslash ends the line (write \\\\ for one)"},
      {"00 alone", "\n\\c00\n", "line 1: a logo starts with a colour setting \\cHH"},
      {"00 and nothing else", "\\c00\\c00", "line 1: a logo of one colour setting \\c00 and no text cannot be shown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseLogoText(c.text).error(), c.reason);
  }
}

// Builds 17 lines, the keyword line and 16 equal rows; the line numbers and the cut in the refusal
// test rely on that.
std::string glyph(int code, const char* row = "#......#") {
  std::string g = "glyph " + std::to_string(code) + "\n";
  for (int r = 0; r < 16; ++r) g += std::string(row) + "\n";
  return g;
}

TEST(GlyphText, ReadsGlyphsAndTrailer) {
  auto block = parseGlyphText("; shapes\n\ntrailer 32 221 222 224 32\n" + glyph(221) + glyph(222, "........"));
  ASSERT_TRUE(block.ok()) << block.error();
  ASSERT_EQ(block->records.size(), 2u);
  EXPECT_EQ(block->records[0].code, 221);
  // The default row sets only the two outer pixels, bits 7 and 0, hence 0x81.
  EXPECT_EQ(block->records[0].rows[15], 0x81);
  EXPECT_EQ(block->records[1].rows[0], 0);
  EXPECT_EQ(block->trailer, " \xDD\xDE\xE0 ");
  // An empty glyph file is accepted, whereas an empty logo file is refused.
  EXPECT_TRUE(parseGlyphText("").ok());
}

TEST(GlyphText, Refusals) {
  std::string six;
  for (int g = 0; g < 6; ++g) six += glyph(200 + g);
  // Nine bytes are one row and its LF, leaving 15 rows; the error names the glyph's keyword line,
  // not the end of the file.
  std::string shortGlyph = glyph(65).substr(0, glyph(65).size() - 9);
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"six glyphs", six, "line 86: more than 5 glyphs"},
      {"short glyph", shortGlyph, "line 1: glyph 65 has fewer than 16 rows"},
      {"bad row", "glyph 1\n#..#\n", "line 2: a glyph row is 8 characters of '#' and '.'"},
      {"code too big", "glyph 256\n", "line 1: glyph takes one character code 0 to 255"},
      {"bad trailer", "trailer 12 x\n", "line 1: 'x' is not a character code 0 to 255"},
      {"unknown keyword", "shape 3\n", "line 1: unknown keyword 'shape' (trailer or glyph)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseGlyphText(c.text).error(), c.reason);
  }
}

}  // namespace
}  // namespace dolv
