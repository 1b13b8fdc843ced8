/*
 * Checks the two readings of a text, the survey that picks a charset and counts lines and the
 * measuring of display columns, against tables of short texts and at the format's limits. The
 * helpers cut a text into pieces, feed them in order and call finish() before any result is read.
 * The tables run again at several piece sizes, since a character or a CR LF cut between two pieces
 * must give the same answer as an uncut one.
 */
#include "tools/text_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "document/document.h"

namespace dolv {
namespace {

// An empty text makes no add() call at all, so its result comes from finish() alone.
CharsetSurvey survey(const std::string& text, std::size_t piece = 3) {
  CharsetSurvey s;
  for (std::size_t at = 0; at < text.size(); at += piece) s.add(std::string_view(text).substr(at, piece));
  s.finish();
  return s;
}

// The choice compares characters read with bytes that failed: "caf\xC3\xA9 Fran\xE7ois" has one of
// each, and a tie is not enough for UTF-8. DC DF in the German case is a run of two, one short of
// a box run, so it stays Windows-1252.
TEST(CharsetSurvey, TellsTheCharsetByTheText) {
  const struct {
    const char* name;
    std::string text;
    Charset charset;
  } cases[] = {
      {"empty", "", Charset::Utf8},
      {"ASCII", "plain text\r\n", Charset::Utf8},
      {"UTF-8", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xF0\x9F\x98\x80\n", Charset::Utf8},
      {"a stray Latin-1 byte", "Fran\xE7ois\n", Charset::Cp1252},
      {"German capitals, two in a row", "GR\xDC\xDF" "E\n", Charset::Cp1252},
      {"a cut UTF-8 character at the end", "ok \xE2\x82", Charset::Cp1252},
      {"an overlong form", "\xC0\xAF\n", Charset::Cp1252},
      {"a surrogate", "\xED\xA0\x80\n", Charset::Cp1252},
      {"box drawing", "\xC9\xCD\xCD\xCD\xBB\r\n\xBA hi \xBA\r\n", Charset::Cp437},
      {"block bytes", "\xDB\xDB\xDB \xB0\xB1\xB2\n", Charset::Cp437},
      {"PC symbols with a high byte", "\x03 love \x10 \x84\n", Charset::Cp437},
      {"PC symbols in ASCII stay UTF-8", "\x03 love \x10\n", Charset::Utf8},
      {"form feeds and escapes are no PC symbols", "page\x0C\x1B[1m\xE9\n", Charset::Cp1252},
      // More characters read as UTF-8 than bytes that do not: UTF-8 with a
      // stray byte, even where its Greek reads as runs of B0-DF.
      {"UTF-8 Greek with a stray Latin-1 byte",
       "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 Fran\xE7ois\n", Charset::Utf8},
      {"as many stray bytes as characters", "caf\xC3\xA9 Fran\xE7ois\n", Charset::Cp1252},
  };
  for (const auto& c : cases) {
    // Pieces of 1, 2 and 7 are too short for the eight-byte skip, so these go byte by byte; 4096
    // passes the text whole and lets the skip run.
    for (std::size_t piece : {1, 2, 7, 4096}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      EXPECT_EQ(survey(c.text, piece).likelyCharset(), c.charset);
    }
  }
}

TEST(CharsetSurvey, CountsLinesOfEveryLineEnd) {
  const struct {
    std::string text;
    std::int64_t lines;
  } cases[] = {
      {"", 0}, {"a", 1}, {"a\n", 1}, {"a\r\n", 1}, {"a\r", 1}, {"a\r\rb", 3}, {"\r\n\n\r", 3}, {"a\nb\r\nc\rd", 4},
  };
  for (const auto& c : cases) {
    // In pieces of 1 the CR and LF of "a\r\n" arrive in separate calls, so the count stays 1 only
    // if the survey remembers the CR.
    for (std::size_t piece : {1, 2, 100}) EXPECT_EQ(survey(c.text, piece).lines(), c.lines) << c.text << " " << piece;
  }
}

// The limits, on pieces that are never held whole: 16,000,000 lines, and
// the byte that makes a text 2 GiB.
TEST(CharsetSurvey, StopsAtTheLimitsWithTheLine) {
  const std::string lines(1 << 20, '\n');
  CharsetSurvey many;
  for (int i = 0; i < 15; ++i) many.add(lines);
  // 15 pieces of 1,048,576 give 15,728,640 lines; the last 271,360 bring the count exactly to the
  // limit.
  many.add(lines.substr(0, kMaxLines - 15 * lines.size()));
  EXPECT_EQ(many.limitFault(), "");
  // Copies branch off at the limit, so each ending is tried without counting again.
  CharsetSurvey full = many;
  full.finish();
  EXPECT_EQ(full.limitFault(), "");
  EXPECT_EQ(full.lines(), kMaxLines);
  CharsetSurvey open = many;
  open.add("x");
  // The open line is counted only here, so the fault appears in finish(), while the "\n" below
  // raises it already in add().
  open.finish();
  EXPECT_EQ(open.limitFault(), "line 16000001: more than 16000000 lines");
  many.add("\n");
  EXPECT_EQ(many.limitFault(), "line 16000001: more than 16000000 lines");

  const std::string bytes(1 << 24, 'x');
  CharsetSurvey big;
  big.add("a\nb\n");
  while (big.limitFault().empty() && big.bytes() + bytes.size() < static_cast<std::uint64_t>(kMaxTextBytes))
    big.add(bytes);
  // After 4 bytes and 127 pieces of 16 MiB, 16,777,211 bytes remain up to the largest size
  // allowed.
  big.add(std::string(kMaxTextBytes - 1 - big.bytes(), 'y'));
  EXPECT_EQ(big.limitFault(), "");
  big.add("z");
  EXPECT_EQ(big.limitFault(), "line 3: the text reaches 2 GiB (a text holds at most 2147483647 bytes)");
}

std::int32_t widest(Charset charset, const std::string& text, int tabs = 8, std::size_t piece = 2,
                    std::int64_t* invalid = nullptr) {
  TextColumns c(charset, tabs);
  for (std::size_t at = 0; at < text.size(); at += piece) c.add(std::string_view(text).substr(at, piece));
  // Needed before widest(): it closes a last line without a line end and measures the bytes of a
  // cut character.
  c.finish();
  if (invalid) *invalid = c.firstInvalidLine();
  return c.widest();
}

// Widths add up by hand: "\t\tc" goes to 8, 16, then 17, and "Fran<E7>ois" is 4 + 4 + 3 = 11.
TEST(TextColumns, MeasuresLinesInDisplayColumns) {
  const struct {
    const char* name;
    Charset charset;
    std::string text;
    int tabs;
    std::int32_t widest;
    std::int64_t firstInvalid;
  } cases[] = {
      {"ASCII", Charset::Utf8, "abc\r\nabcdefgh\n", 8, 8, 0},
      {"tab stops", Charset::Utf8, "a\tb\n\t\tc", 8, 17, 0},
      {"tab stops of 4", Charset::Utf8, "a\tb", 4, 5, 0},
      {"tab glyph", Charset::Utf8, "a\t\tb", 0, 4, 0},
      {"Greek", Charset::Utf8, "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", 8, 5, 0},
      {"CJK and emoji are two", Charset::Utf8, "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", 8, 7, 0},
      {"a combining accent is none", Charset::Utf8, "Cafe\xCC\x81", 8, 4, 0},
      {"an invalid byte shows as <E7>", Charset::Utf8, "ok\nFran\xE7ois", 8, 11, 2},
      {"a control shows as its glyph", Charset::Utf8, "a\x01" "b", 8, 3, 0},
      {"a C1 control as <U+0085>", Charset::Utf8, "a\xC2\x85", 8, 9, 0},
      {"CR alone ends a line", Charset::Utf8, "abcdef\rab", 8, 6, 0},
      {"Windows-1252", Charset::Cp1252, "caf\xE9 \x93q\x94 \x80", 8, 10, 0},
      {"Windows-1252's undefined bytes", Charset::Cp1252, "a\nb\x81", 8, 5, 2},
      {"Latin-1's C1 controls", Charset::Latin1, "a\x85", 8, 9, 0},
      {"code page 437: a byte a column", Charset::Cp437, "\xC9\xCD\x01\x7F\xFF", 8, 5, 0},
      {"code page 437 with tab stops", Charset::Cp437, "\xB0\t!", 8, 9, 0},
  };
  for (const auto& c : cases) {
    // In pieces of 1 the four-byte emoji is held back over three calls and measured on the fourth.
    for (std::size_t piece : {1, 2, 3, 64}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      // No line number is negative, so -1 cannot pass for a result.
      std::int64_t invalid = -1;
      EXPECT_EQ(widest(c.charset, c.text, c.tabs, piece, &invalid), c.widest);
      EXPECT_EQ(invalid, c.firstInvalid);
    }
  }
}

}  // namespace
}  // namespace dolv
