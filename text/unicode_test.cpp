/*
 * Checks the character layer from the tables up: widths and case folding, then reading and writing
 * bytes in each charset, then charset names and the visible forms built from a read character.
 * Most tests walk a table of named cases, and SCOPED_TRACE puts the case's name into a failure
 * message. Two tests sweep whole ranges instead, because a wrong table entry could hide between
 * hand-picked examples.
 */
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "text/charset.h"
#include "text/decode.h"
#include "text/visible_text.h"

namespace dolv::text {
namespace {

// The difference between 0 and -1 matters to callers: VisibleText writes a character of width 0 as
// it is but turns one of width -1 into its escaped form. Widths are per code point, so a flag made
// of two regional indicators counts 1 + 1 = 2 cells. The last case, 0x110000, is the first value
// past the table's range and is answered before the search.
TEST(Unicode, WidthsAsTerminalsCountThem) {
  const struct {
    const char* name;
    char32_t character;
    int width;
  } cases[] = {
      {"ASCII letter", U'a', 1},
      {"Latin-1 letter", 0xE9, 1},
      {"soft hyphen, drawn as a hyphen", 0xAD, 1},
      {"Greek", 0x03A9, 1},
      {"box drawing", 0x2500, 1},
      {"euro sign", 0x20AC, 1},
      {"CJK ideograph", 0x65E5, 2},
      {"CJK extension B", 0x20000, 2},
      {"katakana", 0x30A2, 2},
      {"fullwidth A", 0xFF21, 2},
      {"hangul syllable", 0xD55C, 2},
      {"hangul vowel jamo", 0x1161, 0},
      {"emoji grinning face", 0x1F600, 2},
      {"skin tone modifier", 0x1F3FD, 2},
      {"heart, text presentation by default", 0x2764, 1},
      {"regional indicator", 0x1F1E9, 1},
      {"combining acute", 0x0301, 0},
      {"combining enclosing circle", 0x20DD, 0},
      {"zero width joiner", 0x200D, 0},
      {"variation selector 16", 0xFE0F, 0},
      {"byte order mark", 0xFEFF, 0},
      {"tab", U'\t', -1},
      {"escape", 0x1B, -1},
      {"DEL", 0x7F, -1},
      {"C1 NEL", 0x85, -1},
      {"C1 CSI", 0x9B, -1},
      {"right-to-left override", 0x202E, -1},
      {"line separator", 0x2028, -1},
      {"unassigned", 0x0378, -1},
      {"noncharacter", 0xFFFF, -1},
      {"private use", 0xE000, 1},
      {"beyond Unicode", 0x110000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(displayWidth(c.character), c.width);
  }
}

// The cases cover both directions and several distances: N acute moves up by 1, the Kelvin sign
// down from 0x212A to 0x6B, a delta of -8383, and Cherokee down by 38864, which a signed 16-bit
// delta could not hold. Characters that stay as they are matter as much, since a run applied too
// widely would change them.
TEST(Unicode, SimpleCaseFolding) {
  const struct {
    const char* name;
    char32_t character;
    char32_t folded;
  } cases[] = {
      {"ASCII capital", U'K', U'k'},
      {"ASCII small stays", U'k', U'k'},
      {"digit", U'7', U'7'},
      {"Latin-1 capital", 0xC9, 0xE9},
      {"multiplication sign is no letter", 0xD7, 0xD7},
      {"Polish N acute (a run of every other code)", 0x0143, 0x0144},
      {"Polish n acute stays", 0x0144, 0x0144},
      {"Greek capital alpha", 0x0391, 0x03B1},
      {"Greek final sigma", 0x03C2, 0x03C3},
      {"Cyrillic capital ZHE", 0x0416, 0x0436},
      {"Cyrillic IO", 0x0401, 0x0451},
      {"Kelvin sign", 0x212A, U'k'},
      {"capital sharp s", 0x1E9E, 0xDF},
      {"micro sign", 0xB5, 0x03BC},
      {"Cherokee small letter folds to capital", 0xAB70, 0x13A0},
      {"Deseret", 0x10400, 0x10428},
      {"CJK has no case", 0x65E5, 0x65E5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(simpleFold(c.character), c.folded);
  }
}

// The expected strings fix the order too: the folded character comes first even when its code is
// higher, as k (0x6B) before K (0x4B), and the rest follow by code point.
TEST(Unicode, CaseVariantsAreEveryCharacterThatFoldsAlike) {
  const struct {
    const char* name;
    char32_t folded;
    std::u32string variants;
  } cases[] = {
      {"k, with the Kelvin sign", U'k', U"kK\u212A"},
      {"sigma, final sigma", 0x03C3, U"\u03C3\u03A3\u03C2"},
      {"e acute", 0xE9, U"\u00E9\u00C9"},
      {"s, with long s", U's', U"sS\u017F"},
      {"digit", U'7', U"7"},
      {"CJK", 0x65E5, U"\u65E5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char32_t out[8];
    const int n = caseVariants(c.folded, out, 8);
    // caseVariants returns the full number even when it wrote fewer, so the range is cut at the
    // array's size.
    EXPECT_EQ(std::u32string(out, out + std::min(n, 8)), c.variants);
  }
  // Each character is a variant of its folding, over the planes that hold letters.
  for (char32_t c = 0; c < 0x20000; ++c) {
    char32_t out[8];
    // For U+212A the folding is k, and the variants of k must lead back to U+212A. This ties the
    // forward lookup to the backward one for each code point.
    const int n = caseVariants(simpleFold(c), out, 8);
    // This must stop the test before the search below, which would read past `out` if n were above
    // 8.
    ASSERT_LE(n, 8);
    ASSERT_NE(std::find(out, out + n, c), out + n) << std::hex << static_cast<std::uint32_t>(c);
  }
}

// An invalid read gives the first byte's own value and length 1, even when more bytes of the
// broken form follow. The reader then goes on at the next byte: E6 97 cut at the end is two
// invalid bytes, not one. Valid does not mean showable, as the controls here read as valid
// characters.
TEST(Decode, ReadsEachCharsetAndKeepsEveryByte) {
  const struct {
    const char* name;
    Charset charset;
    std::string bytes;
    CharRead read;
  } cases[] = {
      {"ASCII", Charset::Utf8, "a", {U'a', 1, true}},
      {"two bytes", Charset::Utf8, "\xc3\xa9x", {0xE9, 2, true}},
      {"three bytes", Charset::Utf8, "\xe6\x97\xa5", {0x65E5, 3, true}},
      {"four bytes", Charset::Utf8, "\xf0\x9f\x98\x80", {0x1F600, 4, true}},
      {"stray Latin-1 byte", Charset::Utf8, "\xe7" "ois", {0xE7, 1, false}},
      {"cut at the end", Charset::Utf8, "\xe6\x97", {0xE6, 1, false}},
      {"overlong slash", Charset::Utf8, "\xc0\xaf", {0xC0, 1, false}},
      {"overlong three bytes", Charset::Utf8, "\xe0\x80\xaf", {0xE0, 1, false}},
      {"surrogate", Charset::Utf8, "\xed\xa0\x80", {0xED, 1, false}},
      {"above U+10FFFF", Charset::Utf8, "\xf4\x90\x80\x80", {0xF4, 1, false}},
      {"lone continuation", Charset::Utf8, "\x80", {0x80, 1, false}},
      {"control read as itself", Charset::Utf8, "\x1b", {0x1B, 1, true}},
      {"C1 in UTF-8", Charset::Utf8, "\xc2\x85", {0x85, 2, true}},
      {"Windows-1252 euro", Charset::Cp1252, "\x80", {0x20AC, 1, true}},
      {"Windows-1252 curly quote", Charset::Cp1252, "\x93", {0x201C, 1, true}},
      {"Windows-1252 undefined byte", Charset::Cp1252, "\x81", {0x81, 1, false}},
      {"Windows-1252 letter", Charset::Cp1252, "\xe7", {0xE7, 1, true}},
      {"Latin-1 C1 control", Charset::Latin1, "\x85", {0x85, 1, true}},
      {"Latin-1 letter", Charset::Latin1, "\xe7", {0xE7, 1, true}},
      {"code page 437 box drawing", Charset::Cp437, "\xc4", {0x2500, 1, true}},
      {"code page 437 control", Charset::Cp437, "\x01", {0x01, 1, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CharRead r = readChar(c.charset, c.bytes);
    EXPECT_EQ(r.character, c.read.character);
    EXPECT_EQ(r.length, c.read.length);
    EXPECT_EQ(r.valid, c.read.valid);
  }
}

// Text found or copied as characters must go back to the same bytes. If two bytes of a charset
// read as one character, one of them would come back as the other, so the test compares the byte
// itself and not just the success.
TEST(Decode, EveryCharacterReadWritesBackToItsBytes) {
  for (Charset charset : {Charset::Cp437, Charset::Cp1252, Charset::Latin1}) {
    SCOPED_TRACE(charsetName(charset));
    // An int counter is needed here, as an unsigned char would wrap from 255 to 0 and never end
    // the loop.
    for (int b = 1; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const CharRead r = readChar(charset, byte);
      // Bytes the charset leaves undefined, such as 0x81 in Windows-1252, have no character to
      // write back.
      if (!r.valid) continue;
      std::string out;
      EXPECT_TRUE(appendInCharset(charset, r.character, out)) << b;
      EXPECT_EQ(out, byte) << b;
    }
  }
  std::string out;
  EXPECT_TRUE(appendInCharset(Charset::Utf8, 0x1F600, out));
  EXPECT_EQ(out, "\xf0\x9f\x98\x80");
}

TEST(Decode, CharactersACharsetCannotHold) {
  const struct {
    const char* name;
    Charset charset;
    char32_t character;
  } cases[] = {
      {"n acute in Latin-1", Charset::Latin1, 0x0144},
      {"euro in Latin-1", Charset::Latin1, 0x20AC},
      {"n acute in Windows-1252", Charset::Cp1252, 0x0144},
      {"oe ligature in code page 437", Charset::Cp437, 0x0153},
      {"CJK in Windows-1252", Charset::Cp1252, 0x65E5},
      {"surrogate in UTF-8", Charset::Utf8, 0xD800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting with text in `out` shows that a refused character neither adds part of its bytes
    // nor clears what was there.
    std::string out = "x";
    EXPECT_FALSE(appendInCharset(c.charset, c.character, out));
    EXPECT_EQ(out, "x");
  }
}

// C5 84 gives 5 * 64 + 4 = 0x144.
TEST(Decode, TypedUtf8MayArriveInPieces) {
  std::size_t length = 0;
  bool complete = true;
  EXPECT_EQ(decodeUtf8("\xc5\x84", &length, &complete), 0x144u);
  EXPECT_EQ(length, 2u);
  // U+FFFD alone does not tell a broken character from an unfinished one; `complete` does, and a
  // caller that gets false should keep the bytes and wait.
  EXPECT_EQ(decodeUtf8("\xe6\x97", &length, &complete), 0xFFFDu);
  EXPECT_FALSE(complete);
  // An x cannot continue E6, so no later byte can mend it. `complete` is still false from the call
  // before, so this also shows that the function sets it to true itself. Length 1 leaves the x to
  // be read next.
  EXPECT_EQ(decodeUtf8("\xe6x", &length, &complete), 0xFFFDu);
  EXPECT_TRUE(complete);
  EXPECT_EQ(length, 1u);
}

TEST(Charset, NamesForMessagesAndOptions) {
  // Each option name must lead back to its charset, whatever spelling is chosen for it.
  for (Charset charset : {Charset::Cp437, Charset::Utf8, Charset::Cp1252, Charset::Latin1})
    EXPECT_EQ(charsetFromName(charsetOptionName(charset)), charset);
  EXPECT_EQ(charsetFromName("UTF8"), Charset::Utf8);
  EXPECT_EQ(charsetFromName("Windows-1252"), Charset::Cp1252);
  EXPECT_EQ(charsetFromName("ISO-8859-1"), Charset::Latin1);
  // An unknown name gives no charset rather than a default, which lets dolv-attach refuse it.
  EXPECT_EQ(charsetFromName("koi8-r"), std::nullopt);
  EXPECT_EQ(charsetName(Charset::Cp1252), "Windows-1252");
}

// The number of digits tells the cases apart: two without U+ for an invalid byte, otherwise four,
// growing to five above 0xFFFF and six above 0xFFFFF.
TEST(VisibleForm, InvalidBytesAndUnshowableCharacters) {
  // E9 opens a three-byte form in UTF-8 and is cut short here, so it is read as an invalid byte.
  EXPECT_EQ(escapedForm(readChar(Charset::Utf8, "\xe9")), "<E9>");
  EXPECT_EQ(escapedForm(readChar(Charset::Utf8, "\x05")), "<U+0005>");
  EXPECT_EQ(escapedForm(readChar(Charset::Latin1, "\x85")), "<U+0085>");
  // These reads are built by hand; escapedForm uses only the value and the valid flag, not the
  // length.
  EXPECT_EQ(escapedForm({0x202E, 3, true}), "<U+202E>");
  EXPECT_EQ(escapedForm({0xE0001, 4, true}), "<U+E0001>");
  EXPECT_EQ(escapedForm({0x10FFFF, 4, true}), "<U+10FFFF>");
  EXPECT_EQ(controlGlyph(0x1B), 0x2190u);
  EXPECT_EQ(controlGlyph(0x7F), 0x2302u);
  EXPECT_EQ(controlGlyph(0), U' ');
}

}  // namespace
}  // namespace dolv::text
