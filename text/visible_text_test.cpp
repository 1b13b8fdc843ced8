/*
 * Checks that text written straight to a terminal comes out in visible form, whole or in pieces.
 * Most tests compare one input with its exact output through a helper that feeds a fresh
 * VisibleText; the tests of cuts drive append and finish themselves, since the state kept between
 * calls is what they examine.
 */
#include "text/visible_text.h"

#include <gtest/gtest.h>

namespace dolv {
namespace {

// finish must follow the last append, or a CR or cut character at the very end would be missing
// from the result.
std::string visible(std::string_view text, bool utf8, bool crLineEnd = false, Charset charset = Charset::Cp437) {
  VisibleText v(utf8, crLineEnd, charset);
  std::string out;
  v.append(text, out);
  v.finish(out);
  return out;
}

// One row of a table: `in`, shown for a UTF-8 locale or not, gives `out`.
struct Case {
  const char* name;
  std::string in;
  bool utf8;
  std::string out;
};

// The charset here is the default, code page 437. Outside UTF-8 the byte 9B becomes "M-" and the
// form of 9B - 80 = 1B, so "M-^[". Some literals are split because a hex escape would swallow the
// 2 of "2J", and the text with a NUL needs its length given.
TEST(VisibleText, NoDocumentByteActsOnTheTerminal) {
  const Case cases[] = {
      {"clipboard", "\x1b]52;c;SGVsbG8K\x07", true, "^[]52;c;SGVsbG8K^G"},
      {"window title", "\x1b]0;PWNED\x1b\\", true, "^[]0;PWNED^[\\"},
      {"alternate screen off", "\x1b[?1049l", true, "^[[?1049l"},
      {"device control string", "\x1bP+q\x1b\\", true, "^[P+q^[\\"},
      {"tab, backspace, form feed, NUL, DEL", std::string("a\tb\bc\fd\0e\x7f", 10), true, "a^Ib^Hc^Ld^@e^?"},
      {"LF and CR LF stay line ends", "one\ntwo\r\nthree", true, "one\ntwo\r\nthree"},
      {"a lone CR cannot overwrite the line", "secret\rshown\r", true, "secret^Mshown^M"},
      {"C1 CSI and high bytes as code page 437 glyphs",
       "\x9b"
       "2J\x80\xff",
       true,
       "\xc2\xa2"
       "2J\xc3\x87\xc2\xa0"},
      {"high bytes outside UTF-8",
       "\x9b"
       "2J\xe1\xff",
       false, "M-^[2JM-aM-^?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visible(c.in, c.utf8), c.out);
  }
}

TEST(VisibleText, DecodedTextKeepsItsCharactersAndShowsTheRest) {
  const struct {
    const char* name;
    Charset charset;
    std::string in;
    bool utf8;
    std::string out;
  } cases[] = {
      {"UTF-8 letters", Charset::Utf8, "Krak\xc3\xb3w \xce\xb1\xce\xb8 \xe6\x97\xa5", true,
       "Krak\xc3\xb3w \xce\xb1\xce\xb8 \xe6\x97\xa5"},
      {"combining accent stays", Charset::Utf8, "e\xcc\x81", true, "e\xcc\x81"},
      {"stray Latin-1 byte", Charset::Utf8, "Fran\xe7ois", true, "Fran<E7>ois"},
      {"C1 CSI in UTF-8", Charset::Utf8, "a\xc2\x9b" "2J", true, "a<U+009B>2J"},
      {"right-to-left override", Charset::Utf8, "\xe2\x80\xae" "abc", true, "<U+202E>abc"},
      {"controls in caret form", Charset::Utf8, "\x1b[2J\t\x7f", true, "^[[2J^I^?"},
      {"outside a UTF-8 locale", Charset::Utf8, "Krak\xc3\xb3w", false, "Krak<U+00F3>w"},
      {"Latin-1 letter and C1 control", Charset::Latin1, "\xe7\x9b", true, "\xc3\xa7<U+009B>"},
      {"Windows-1252 quotes and an undefined byte", Charset::Cp1252, "\x93q\x94\x81", true,
       "\xe2\x80\x9cq\xe2\x80\x9d<81>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No text in this table holds a CR, so passing true for crLineEnd does not affect the results.
    EXPECT_EQ(visible(c.in, c.utf8, true, c.charset), c.out);
  }
}

// The text ends in E6 97, the start of a character that never comes: finish must write both bytes
// as invalid ones.
TEST(VisibleText, ACharacterCutByThePiecesIsWrittenWhole) {
  const std::string text = "a\xe6\x97\xa5\r\n\xf0\x9f\x98\x80\xe6\x97";
  const std::string whole = visible(text, true, true, Charset::Utf8);
  EXPECT_EQ(whole, "a\xe6\x97\xa5\r\n\xf0\x9f\x98\x80<E6><97>");
  // Sizes 1 to 4 put the cuts at different places. At size 1 the four-byte character is gathered
  // over four calls; at size 4 it is split in two, and the piece that completes it also begins the
  // next cut.
  for (std::size_t size = 1; size <= 4; ++size) {
    SCOPED_TRACE(size);
    VisibleText v(true, true, Charset::Utf8);
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += size) v.append(std::string_view(text).substr(i, size), out);
    v.finish(out);
    EXPECT_EQ(out, whole);
  }
}

// The first CR waits, meets LF in the next piece and stays a line end. The second meets c and
// becomes "^M", and finish writes the third.
TEST(VisibleText, LineEndsAcrossPiecesAndCrOnlyDocuments) {
  VisibleText v(true, false);
  std::string out;
  v.append("a\r", out);
  v.append("\nb\r", out);
  v.append("c\r", out);
  v.finish(out);
  EXPECT_EQ(out, "a\r\nb^Mc^M");
  // A document whose line end is CR alone: each CR is a line.
  EXPECT_EQ(visible("one\rtwo\r\x1b", true, true), "one\ntwo\n^[");
}

// Names differ from documents in that a line feed becomes "^J", so a message stays on one line. C2
// 9B is well-formed UTF-8 but lies below U+00A0, so each of its bytes gets its own "M-" form.
TEST(VisibleText, NamesKeepTheirCharactersButNoControls) {
  const Case cases[] = {
      {"plain", "xterm-kitty", true, "xterm-kitty"},
      {"escape in TERM", "x\x1b]0;PWNED\x07", true, "x^[]0;PWNED^G"},
      {"UTF-8 path", "/home/j\xc3\xbcrgen/notes", true, "/home/j\xc3\xbcrgen/notes"},
      {"UTF-8 outside a UTF-8 locale", "j\xc3\xbcrgen", false, "jM-CM-<rgen"},
      {"C1 CSI written in UTF-8",
       "a\xc2\x9b"
       "2J",
       true, "aM-BM-^[2J"},
      {"overlong ESC", "a\xc0\x9b", true, "aM-@M-^["},
      {"cut character", "a\xe2\x82", true, "aM-bM-^B"},
      {"newline in a path", "/tmp/a\nb", true, "/tmp/a^Jb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visibleName(c.in, c.utf8), c.out);
  }
}

}  // namespace
}  // namespace dolv
