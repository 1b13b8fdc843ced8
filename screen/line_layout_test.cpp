/*
 * Checks the layout of a line by columns: rows of cells, the place that covers a column, the
 * line's width and the offsets where wrapped rows start. Tables of small lines state exact
 * results, and rows are compared as plain text that shown() makes from their cells. The same line
 * is also given by two readers, one that returns all the rest of it and one that returns at most
 * 64 bytes, and the results must agree. A last test drops exact results and checks rules that hold
 * for pseudo-random bytes in four charsets.
 */
#include "screen/line_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "text/cp437.h"

namespace dolv {
namespace {

constexpr LineFormat kUtf8{Charset::Utf8, 8};

// The cells as text: each cell's character and marks, nothing for the right
// half of a wide character, and an escaped cell's character in brackets.
std::string shown(const std::vector<LaidCell>& cells) {
  std::string out;
  for (const LaidCell& cell : cells) {
    // The character was written with its left half, so a wide character adds one character to the
    // text though it fills two cells.
    if (cell.character == 0) continue;
    // Brackets around each escaped cell keep a visible form apart from the same letters typed in
    // the line: a stray E9 byte gives "[<][E][9][>]", the plain text "<E9>" would give "<E9>".
    if (cell.escaped) out += '[';
    appendUtf8(out, cell.character);
    for (char32_t mark : cell.marks)
      if (mark != 0) appendUtf8(out, mark);
    if (cell.escaped) out += ']';
  }
  return out;
}

// The reader only views `bytes`, which must outlive the call. The size is checked here because the
// text can't show it: wide characters and marks make its length differ from the number of cells.
std::string row(const LineFormat& format, std::string_view bytes, std::int64_t left, int width) {
  HeldLine line(bytes);
  std::vector<LaidCell> cells;
  layoutRow(format, line, static_cast<std::int64_t>(bytes.size()), left, width, cells);
  EXPECT_EQ(cells.size(), static_cast<std::size_t>(width));
  return shown(cells);
}

// Hands out the line in pieces no longer than the reader must give (64
// bytes), so characters straddle the pieces.
class PiecedLine final : public LineBytes {
 public:
  explicit PiecedLine(std::string_view bytes) : bytes_(bytes) {}
  // Near the line's end substr gives what is left, fewer than 64 bytes, as the reader's contract
  // allows.
  std::string_view bytesAt(std::int64_t offset) override {
    ++reads;
    return bytes_.substr(static_cast<std::size_t>(offset), 64);
  }
  // Counts the calls, so that a test can tell that a row really was put together from several
  // pieces.
  int reads = 0;

 private:
  std::string_view bytes_;
};

TEST(LineLayout, CharactersTakeTheirCells) {
  // `left` and `width` choose the columns, and `shown` is the text expected of them. With "a\tb"
  // from column 5, five wide, the tab covers columns 1 to 7, so columns 5 to 7 are blank, b stands
  // at 8 and column 9 is past the end: "   b ".
  const struct {
    const char* name;
    LineFormat format;
    std::string bytes;
    std::int64_t left;
    int width;
    std::string shown;
  } cases[] = {
      {"ASCII", kUtf8, "hello", 0, 8, "hello   "},
      {"scrolled", kUtf8, "hello", 2, 4, "llo "},
      {"past the end", kUtf8, "hello", 9, 3, "   "},
      {"tab to its stop", kUtf8, "a\tb", 0, 10, "a       b "},
      {"tab cut by the left edge", kUtf8, "a\tb", 5, 5, "   b "},
      {"tab stops of 4", {Charset::Utf8, 4}, "ab\tc", 0, 6, "ab  c "},
      {"tab glyph without stops", {Charset::Utf8, 0}, "a\tb", 0, 4, "a\u25cbb "},
      {"wide characters", kUtf8, "\u65e5\u672c\u8a9e", 0, 8, "\u65e5\u672c\u8a9e  "},
      {"wide cut by the left edge", kUtf8, "\u65e5\u672c\u8a9e", 1, 5, " \u672c\u8a9e"},
      {"wide cut by the right edge", kUtf8, "ab\u65e5", 0, 3, "ab "},
      {"emoji", kUtf8, "\U0001F600x", 0, 4, "\U0001F600x "},
      {"skin tone adds its own cells", kUtf8, "\U0001F44D\U0001F3FDx", 0, 5, "\U0001F44D\U0001F3FDx"},
      {"combining accent joins its letter", kUtf8, "e\u0301x", 0, 3, "e\u0301x "},
      {"two marks kept, a third not drawn", kUtf8, "a\u0301\u0302\u0303b", 0, 2, "a\u0301\u0302b"},
      {"mark after the right edge", kUtf8, "ab\u0301c", 1, 1, "b\u0301"},
      {"mark of a letter left of the view", kUtf8, "ab\u0301c", 2, 2, "c "},
      {"ZWJ family adds up", kUtf8, "\U0001F468\u200d\U0001F469", 0, 4, "\U0001F468\u200d\U0001F469"},
      {"stray Latin-1 byte", kUtf8, "Fran\xe7ois", 0, 12, "Fran[<][E][7][>]ois "},
      {"visible form cut by the left edge", kUtf8, "\xe9x", 2, 3, "[9][>]x"},
      {"C0 control as the PC's symbol", kUtf8, "a\x1b[2Jb", 0, 6, "a\u2190[2Jb"},
      {"DEL", kUtf8, "a\x7f", 0, 2, "a\u2302"},
      {"C1 control in UTF-8", kUtf8, "a\xc2\x9b", 0, 9, "a[<][U][+][0][0][9][B][>]"},
      {"right-to-left override", kUtf8, "\xe2\x80\xae", 0, 8, "[<][U][+][2][0][2][E][>]"},
      {"Latin-1 C1 control", {Charset::Latin1, 8}, "\x85\xe9", 0, 9, "[<][U][+][0][0][8][5][>]\u00e9"},
      {"Windows-1252 quotes", {Charset::Cp1252, 8}, "\x93hi\x94", 0, 4, "\u201chi\u201d"},
      {"Windows-1252 undefined byte", {Charset::Cp1252, 8}, "\x81", 0, 4, "[<][8][1][>]"},
      {"code page 437 box drawing", {Charset::Cp437, 0}, "\xc9\xcd\xbb\x01\t", 0, 5, "\u2554\u2550\u2557\u263a\u25cb"},
      {"code page 437 scrolled", {Charset::Cp437, 0}, "abc\xc4\xc4", 3, 3, "\u2500\u2500 "},
      {"code page 437 with tab stops", {Charset::Cp437, 8}, "\xc4\t|", 0, 9, "\u2500       |"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row(c.format, c.bytes, c.left, c.width), c.shown);
  }
}

TEST(LineLayout, EachCellKnowsItsByte) {
  // The characters start at bytes 0, 1, 3, 6 and 7. The tab begins at column 4 and runs to the
  // stop at 8, so four cells carry byte 6; z takes column 8, and the last three of the twelve
  // cells lie past the end with byte -1.
  const std::string bytes = "a\xc3\xa9\xe6\x97\xa5\tz";  // a é 日 tab z
  HeldLine line(bytes);
  std::vector<LaidCell> cells;
  layoutRow(kUtf8, line, static_cast<std::int64_t>(bytes.size()), 0, 12, cells);
  std::vector<std::int32_t> from(cells.size());
  std::transform(cells.begin(), cells.end(), from.begin(), [](const LaidCell& cell) { return cell.byte; });
  EXPECT_EQ(from, (std::vector<std::int32_t>{0, 1, 3, 3, 6, 6, 6, 6, 7, -1, -1, -1}));
  // Both halves carry byte 3, so a hit on the character covers both cells; only character 0 and
  // width 0 tell the right half from the left.
  EXPECT_EQ(cells[2].width, 2);
  EXPECT_EQ(cells[3].character, 0u);
  EXPECT_EQ(cells[3].width, 0);
}

TEST(LineLayout, ALongLineReadInPiecesAsHeld) {
  std::string bytes = "a";
  // Characters of three, one and two bytes are mixed so that piece ends can fall inside a
  // character. The line comes to 594 bytes, many times what one read gives.
  for (int i = 0; i < 300; ++i) bytes += i % 7 == 0 ? "\xe6\x97\xa5" : i % 5 == 0 ? "\t" : "\xc3\xa9";
  // In UTF-8 this byte opens a three-byte sequence. At the line's end it must show as a stray
  // byte, whereas the same byte at the end of a piece may have the rest of its character in the
  // next one.
  bytes += "\xe9";  // a stray byte at the very end
  const auto length = static_cast<std::int64_t>(bytes.size());
  HeldLine held(bytes);
  for (std::int64_t left : {0, 1, 63, 200, 555}) {
    SCOPED_TRACE(left);
    PiecedLine pieced(bytes);
    std::vector<LaidCell> whole, pieces;
    layoutRow(kUtf8, held, length, left, 80, whole);
    layoutRow(kUtf8, pieced, length, left, 80, pieces);
    EXPECT_EQ(pieces, whole);
    EXPECT_GT(pieced.reads, 1);
    // Laid out from the place findColumn gives, the row reads nothing left of it.
    const LinePlace place = findColumn(kUtf8, held, length, left);
    PiecedLine fromPlace(bytes);
    // The place can lie left of `left`, when a tab or wide character covers that column, and the
    // row must still be cut at `left`. `pieces` holds the row from before, so cells left unwritten
    // could show up as differences.
    layoutRow(kUtf8, fromPlace, length, left, 80, pieces, place);
    EXPECT_EQ(pieces, whole);
  }
  // A column far beyond the line's width makes findColumn stop at the end, whose column is the
  // width.
  EXPECT_EQ(lineWidth(kUtf8, held, length), findColumn(kUtf8, held, length, 1 << 30).column);
}

TEST(LineLayout, ColumnsAndWidths) {
  // `place` is the expected offset, then column. Column 5 of "a\tb" lies inside the tab, so the
  // place is the tab's own start, {1, 1}, and the width is 9: the tab ends at column 8 and b takes
  // one more.
  const struct {
    const char* name;
    LineFormat format;
    std::string bytes;
    std::int64_t column;
    LinePlace place;
    std::int64_t width;
  } cases[] = {
      {"ASCII", kUtf8, "abc", 1, {1, 1}, 3},
      {"right half of a wide character", kUtf8, "\xe6\x97\xa5\xe6\x9c\xac", 3, {3, 2}, 4},
      {"inside a tab", kUtf8, "a\tb", 5, {1, 1}, 9},
      {"mark belongs to its letter", kUtf8, "e\xcc\x81x", 1, {3, 1}, 2},
      {"past the end", kUtf8, "ab", 7, {2, 2}, 2},
      {"visible form", kUtf8, "\xe9x", 4, {1, 4}, 5},
      {"code page 437 is bytes", {Charset::Cp437, 0}, "\xe6\x97\xa5\t", 2, {2, 2}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldLine line(c.bytes);
    const auto length = static_cast<std::int64_t>(c.bytes.size());
    const LinePlace place = findColumn(c.format, line, length, c.column);
    EXPECT_EQ(place.offset, c.place.offset);
    EXPECT_EQ(place.column, c.place.column);
    EXPECT_EQ(lineWidth(c.format, line, length), c.width);
  }
}

TEST(LineLayout, WrapRows) {
  // A blank just past the last column still belongs to the row it ends: "abcd efgh" in 4 columns
  // starts its second row at 5, not 4. A row takes at least one character even when that is wider
  // than the row, as with a four-cell form in 2 columns; otherwise the offsets could not advance.
  const struct {
    const char* name;
    std::string bytes;
    int width;
    std::vector<std::int64_t> rows;
  } cases[] = {
      {"empty", "", 10, {0}},
      {"fits", "short", 10, {0}},
      {"at the last blank", "the quick brown fox", 10, {0, 10}},
      {"a blank at the edge", "abcd efgh", 4, {0, 5}},
      {"a word longer than the row", "abcdefghijkl", 5, {0, 5, 10}},
      {"wide characters never split", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac", 5, {0, 6, 12}},
      {"a mark stays with its letter", "abcde\xcc\x81" "fg", 5, {0, 7}},
      {"a tab counts from the row's start", "ab\tc d\te", 9, {0, 5}},
      {"narrower than a visible form", "\xe9\xe9", 2, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldLine line(c.bytes);
    EXPECT_EQ(wrapRows(kUtf8, line, static_cast<std::int64_t>(c.bytes.size()), c.width), c.rows);
  }
}

// Rows of 100 columns whose break falls inside long runs of ASCII, which
// are passed over a run at a time: what stands at the edge (a blank, a tab,
// a wide character, a mark, a byte shown in its visible form) decides as it
// does among other characters, in a line held whole and in 64-byte pieces.
TEST(LineLayout, WrapRowsBreakInsideLongAsciiRuns) {
  auto a = [](int n) { return std::string(static_cast<std::size_t>(n), 'a'); };
  std::string words;
  // Each word and its blank fill ten columns, so breaks fall at 100 and 200. The line ends at 300
  // exactly, and no empty row follows.
  for (int i = 0; i < 30; ++i) words += a(9) + " ";
  // One blank at most is taken in past the edge: ten blanks from column 95 leave the next row to
  // start at 101, with four blanks still before its text. A tab that runs to a stop counts as a
  // blank, so the row breaks after it at 99; a tab drawn as a glyph does not, and the row fills to
  // 100.
  const struct {
    const char* name;
    LineFormat format;
    std::string bytes;
    std::vector<std::int64_t> rows;
  } cases[] = {
      {"a blank at the edge ends the row", kUtf8, a(50) + " " + a(49) + " " + a(10), {0, 101}},
      {"a blank in the last column", kUtf8, a(50) + " " + a(48) + " " + a(10), {0, 100}},
      {"at the last blank", kUtf8, a(50) + " " + a(60), {0, 51}},
      {"rows of words", kUtf8, words, {0, 100, 200}},
      {"blanks across the edge", kUtf8, a(95) + std::string(10, ' ') + a(5), {0, 101}},
      {"a tab over the edge", kUtf8, a(98) + "\t" + a(5), {0, 99}},
      {"a tab in code page 437 without stops is a glyph", {Charset::Cp437, 0}, a(98) + "\t" + a(5), {0, 100}},
      {"a no-break space is no blank", {Charset::Cp437, 0}, a(50) + "\xff" + a(60), {0, 100}},
      {"a wide character over the edge, a blank before", kUtf8, a(60) + " " + a(38) + "\xe6\x97\xa5" + a(5), {0, 61}},
      {"a wide character over the edge, no blank", kUtf8, a(99) + "\xe6\x97\xa5" + a(5), {0, 99}},
      {"a mark on the last column's letter", kUtf8, a(100) + "\xcc\x81" + a(5), {0, 102}},
      {"a mark on the blank at the edge", kUtf8, a(50) + " " + a(49) + " \xcc\x81" + a(5), {0, 103}},
      {"an invalid byte's form over the edge", kUtf8, a(97) + "\xe9" + a(5), {0, 97}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto length = static_cast<std::int64_t>(c.bytes.size());
    HeldLine held(c.bytes);
    PiecedLine pieced(c.bytes);
    EXPECT_EQ(wrapRows(c.format, held, length, 100), c.rows);
    EXPECT_EQ(wrapRows(c.format, pieced, length, 100), c.rows);
  }
}

// Any bytes in any charset: every row is as wide as asked, a wide cell is
// followed by its right half, the cells' bytes never go back, and the row
// read in pieces is the row read whole.
TEST(LineLayout, AnyBytesGiveAWellFormedRow) {
  // A fixed seed gives the same lines on each run, so a failing round can be repeated. The
  // unsigned product wraps, which is well defined, and the top byte of the state gives values from
  // 0 to 255.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  // Random bytes seldom form valid sequences, so about a third of the draws add a whole character
  // from here: wide ones, a combining mark, a tab, a C1 control.
  const char* const pieces[] = {"\xe6\x97\xa5", "\xcc\x81", "\t", "\xf0\x9f\x98\x80", "\xc2\x85", "a", " "};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    // From 0 to 119 draws, so the empty line is tried too.
    const int n = static_cast<int>(next() % 120);
    for (int i = 0; i < n; ++i) {
      if (next() % 3 == 0)
        bytes += pieces[next() % std::size(pieces)];
      else
        bytes += static_cast<char>(next());
    }
    const auto length = static_cast<std::int64_t>(bytes.size());
    for (Charset charset : {Charset::Utf8, Charset::Cp1252, Charset::Latin1, Charset::Cp437}) {
      const LineFormat format{charset, static_cast<int>(next() % 9)};
      // Up to column 39, which may lie past the end of a short line; the row must then be blanks
      // of the full width.
      const std::int64_t left = next() % 40;
      // At least 1, the least width wrapRows takes.
      const int width = 1 + static_cast<int>(next() % 30);
      HeldLine held(bytes);
      PiecedLine pieced(bytes);
      std::vector<LaidCell> whole, inPieces;
      layoutRow(format, held, length, left, width, whole);
      layoutRow(format, pieced, length, left, width, inPieces);
      ASSERT_EQ(whole, inPieces) << round;
      ASSERT_EQ(whole.size(), static_cast<std::size_t>(width));
      std::int32_t last = -1;
      for (std::size_t c = 0; c < whole.size(); ++c) {
        const LaidCell& cell = whole[c];
        if (cell.width == 2) {
          // A wide character cut by the right edge becomes a blank cell, so one of width 2 can't
          // be in the last column. This check also guards the index in the next one.
          ASSERT_LT(c + 1, whole.size()) << round;
          ASSERT_EQ(whole[c + 1].width, 0) << round;
        }
        if (cell.width == 0) {
          ASSERT_TRUE(c > 0 && whole[c - 1].width == 2) << round;
        }
        if (cell.byte >= 0) {
          // Equal bytes are allowed, since the cells of a tab, a visible form or a wide character
          // share one. Cells of byte -1 are passed over.
          ASSERT_GE(cell.byte, last) << round;
          ASSERT_LT(cell.byte, length) << round;
          last = cell.byte;
        }
      }
      // Even an empty line has one row, so the list must hold at least the offset 0.
      ASSERT_FALSE(wrapRows(format, held, length, width).empty());
    }
  }
}

}  // namespace
}  // namespace dolv
