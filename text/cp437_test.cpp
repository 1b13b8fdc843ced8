/*
 * Checks the code page 437 conversions with chosen samples and a sweep over all 256 codes, which
 * also holds each glyph to be printable and, from code 1 up, to map back to its own code.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

namespace dolv {
namespace {

TEST(Cp437, GlyphsTheViewerReliesOn) {
  const struct { int code; char32_t unicode; } cases[] = {
      {0, U' '},      {1, 0x263A},    {16, 0x25BA},   {17, 0x25C4}, {24, 0x2191}, {25, 0x2193},
      {26, 0x2192},   {27, 0x2190},   {127, 0x2302},  {128, 0x00C7}, {130, 0x00E9}, {209, 0x2564},
      {216, 0x256A},  {225, 0x00DF},  {230, 0x00B5},  {237, 0x03C6}, {238, 0x03B5}, {249, 0x2219},
      {250, 0x00B7},  {255, 0x00A0},  {'A', U'A'},    {'~', U'~'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.unicode);
  }
}

TEST(Cp437, EveryCodeHasAPrintableGlyphAndTheTableIsOneToOne) {
  // An int counter, since a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    char32_t u = cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_GE(u, 0x20u);
    EXPECT_FALSE(u >= 0x7F && u < 0xA0);
    char a = cp437ToAscii(static_cast<std::uint8_t>(code));
    EXPECT_GE(a, 0x20);
    EXPECT_LE(a, 0x7E);
    // Code 0 is left out: it shows as a space, which maps back to 32.
    if (code >= 1) {
      EXPECT_EQ(unicodeToCp437(u), code);
    }
  }
  EXPECT_EQ(unicodeToCp437(0x20AC), -1);  // euro sign
}

TEST(Cp437, AsciiFallback) {
  std::string ruler;
  for (int code : {205, 205, 205, 205, 216, 205, 249}) ruler += cp437ToAscii(static_cast<std::uint8_t>(code));
  EXPECT_EQ(ruler, "====+=.");
  EXPECT_EQ(cp437ToAscii(0), ' ');
  EXPECT_EQ(cp437ToAscii(16), '>');
  EXPECT_EQ(cp437ToAscii(130), 'e');
  EXPECT_EQ(cp437ToAscii(127), '^');
}

TEST(Cp437, GlyphsAsUtf8) {
  std::string out;
  appendGlyph(out, 16, true);
  appendGlyph(out, 'a', true);
  // Byte 27 must come out as the arrow U+2190, never as a raw escape.
  appendGlyph(out, 0x1b, true);
  // "a" is a separate literal because it is a hex digit and would otherwise extend the \xba
  // escape.
  EXPECT_EQ(out, "\xe2\x96\xba" "a" "\xe2\x86\x90");
  out.clear();
  appendGlyph(out, 0x1b, false);
  EXPECT_EQ(out, "<");
}

}  // namespace
}  // namespace dolv
