#include "screen/wrap_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake_terminal.h"
#include "platform/keys.h"
#include "screen/document_testing.h"
#include "screen/screen_size.h"
#include "screen/text_row.h"
#include "text/cp437.h"

namespace dolv {
namespace {

// A word of `n` letters, all `c`.
std::string word(int n, char c = 'w') { return std::string(static_cast<std::size_t>(n), c); }

// Words of 9 letters and a blank, to `length` bytes.
std::string prose(int length) {
  std::string text;
  while (static_cast<int>(text.size()) < length) text += word(9, static_cast<char>('a' + text.size() / 10 % 26)) + " ";
  text.resize(static_cast<std::size_t>(length));
  return text;
}

struct WrapViewTest : ::testing::Test {
  FakeSystem system;
  FakeTerminal terminal{system, 10, 40};
  FakeFileSystem fs;
  Console console{terminal, system};
  Document doc;
  ViewState view;
  MarkRange marks;
  SearchState search;
  RunValues run;
  ColourTable colours;
  std::string title = "Title", date;

  WrapViewTest() {
    for (int k = 1; k <= 5; ++k) colours.entry[k] = {7, k == 1 ? 0 : k, makeAttribute(7, k == 1 ? 0 : k)};
    run.keyHintLine = std::string(80, '=');
    run.statusTemplate = "==\\                                          \\ Line #####:##### Col ####:####===";
    view.fitWindow = true;
    view.filled = true;
    view.wrap = true;
    fitScreenToTerminal(console, view);
  }
  void load(const std::vector<std::string>& lines) { loadTestDocument(doc, fs, lines); }
  void draw() {
    RenderInputs in{doc, view, marks, search, run, colours, title, date};
    redrawScreen(console, in);
  }
  std::string row(int r) const {
    std::string text;
    for (int c = 1; c <= console.columns(); ++c) {
      const Cell cell = console.readCell(r, c);
      if (cell.width == 0) continue;
      text += cell.character == kContinuationMark ? '>' : static_cast<char>(unicodeToCp437(cell.character));
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::vector<std::int64_t> rowsOf(int line, int width) {
    std::int64_t fileEnd = INT64_MAX;
    return wrappedRows(doc, line, width, fileEnd);
  }
  RowPlace top() const { return {view.topLine, view.topByte}; }
  bool key(int code) { return wrapMovement(console, doc, view, code).value_or(true); }
};

// Where the rows of a line start at 80 columns (the rows after the first 79
// wide, for their mark): lines as wide as a row and one more, long lines,
// words longer than a row.
TEST_F(WrapViewTest, RowsBreakAtTheLastBlankBeforeTheEdge) {
  load({word(79), word(80), word(81), prose(200), prose(5999), word(70) + " " + word(200, 'x'), ""});
  const struct {
    const char* name;
    int line;
    std::vector<std::int64_t> rows;
  } cases[] = {
      {"79 columns", 1, {0}},
      {"80 columns", 2, {0}},
      {"81 columns, no blank: at the edge", 3, {0, 80}},
      {"200 columns of words (a blank at the edge breaks too)", 4, {0, 80, 160}},
      {"a long word after a short one", 6, {0, 71, 150, 229}},
      {"an empty line", 7, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rowsOf(c.line, 80), c.rows);
  }
  const std::vector<std::int64_t> long_rows = rowsOf(5, 80);
  EXPECT_EQ(long_rows.size(), 1u + (5999 - 80 + 79) / 80);
  for (std::size_t i = 1; i < long_rows.size(); ++i) {
    EXPECT_EQ(long_rows[i] % 10, 0) << "row " << i << " does not start a word";
    EXPECT_LE(long_rows[i] - long_rows[i - 1], 80);  // 79 columns and the blank at their edge
  }
}

// Wide characters are never split; combining marks stay with their
// character; tabs count from the row's start.
TEST_F(WrapViewTest, WideCharactersAndMarksStayWhole) {
  // 30 CJK characters (60 columns, 3 bytes each), e and a combining acute.
  std::string cjk;
  for (int i = 0; i < 30; ++i) cjk += "\xe6\x97\xa5";
  load({word(39) + "\xe6\x97\xa5" + word(5), word(39) + "e\xcc\x81" + word(5), cjk, "\tab\tcd"});
  doc.charset = Charset::Utf8;
  doc.tabWidth = 8;
  EXPECT_EQ(rowsOf(1, 40), (std::vector<std::int64_t>{0, 39}));  // the wide one starts the next row
  EXPECT_EQ(rowsOf(2, 40), (std::vector<std::int64_t>{0, 42}));  // e and its mark on the first row
  EXPECT_EQ(rowsOf(3, 40), (std::vector<std::int64_t>{0, 60}));
  EXPECT_EQ(rowsOf(4, 40), (std::vector<std::int64_t>{0}));
  draw();
  EXPECT_EQ(row(2), word(39));
  EXPECT_EQ(console.readCell(3, 1).character, kContinuationMark);
  EXPECT_EQ(console.readCell(3, 2).character, U'\u65e5');
  EXPECT_EQ(console.readCell(3, 2).width, 2);
  EXPECT_EQ(console.readCell(4, 40).character, U'e');
  EXPECT_EQ(console.readCell(4, 40).marks[0], U'\u0301');
}

// Down and Up move a row at a time, into and out of a wrapped line, and stop
// at the first and last rows; PgDn and PgUp by the rows shown less 3; Home
// and End; the horizontal keys do nothing.
TEST_F(WrapViewTest, MovementByRows) {
  // 40 x 10: 8 text rows, a page of 5. Line 2 takes 4 rows at 40 columns.
  load({"one", prose(150), "three", "four", "five", "six", "seven", "eight", "nine", "ten"});
  EXPECT_EQ(rowsOf(2, 40), (std::vector<std::int64_t>{0, 40, 80, 120}));
  EXPECT_FALSE(key(-kScanUp));
  EXPECT_TRUE(key(-kScanDown));
  EXPECT_EQ(top(), (RowPlace{2, 0}));
  EXPECT_TRUE(key(-kScanDown));
  EXPECT_EQ(top(), (RowPlace{2, 40}));
  for (int i = 0; i < 3; ++i) key(-kScanDown);
  EXPECT_EQ(top(), (RowPlace{3, 0}));
  EXPECT_TRUE(key(-kScanUp));
  EXPECT_EQ(top(), (RowPlace{2, 120}));
  draw();
  EXPECT_EQ(row(2), ">" + prose(150).substr(120, 29));
  EXPECT_EQ(row(3), "three");
  for (int scan : {kScanLeft, kScanRight, kScanCtrlRight, kScanCtrlLeft, kScanShiftTab}) EXPECT_FALSE(key(-scan));
  EXPECT_FALSE(key(kKeyTab));

  EXPECT_TRUE(key(-kScanHome));
  EXPECT_EQ(top(), (RowPlace{1, 0}));
  EXPECT_TRUE(key(-kScanPgDn));
  EXPECT_EQ(top(), (RowPlace{3, 0}));  // 5 rows on: line 1's and line 2's 4
  EXPECT_TRUE(key(-kScanPgDn));
  EXPECT_EQ(top(), (RowPlace{8, 0}));
  EXPECT_FALSE(key(-kScanPgDn));  // 2 rows below the top: refused
  EXPECT_TRUE(key(-kScanPgUp));
  EXPECT_EQ(top(), (RowPlace{3, 0}));
  EXPECT_TRUE(key(-kScanPgUp));
  EXPECT_EQ(top(), (RowPlace{1, 0}));
  EXPECT_TRUE(key(-kScanEnd));
  EXPECT_EQ(top(), (RowPlace{5, 0}));  // the last row 5 rows below the top
  for (int i = 0; i < 10; ++i) key(-kScanDown);
  EXPECT_EQ(top(), (RowPlace{10, 0}));
  EXPECT_FALSE(key(-kScanDown));
  // The bottom row's line is the last shown.
  view.topLine = 1;
  view.topByte = 0;
  EXPECT_EQ(lastLineShown(console, doc, view), 5);
}

// The found text is drawn across a row's break, and a resize keeps the top
// row's place: its line and the byte it starts at.
TEST_F(WrapViewTest, FoundTextAcrossABreakAndAResizeKeepsThePlace) {
  load({"one", prose(150)});
  search.foundLine = 2;
  search.foundColumn = 35;  // bytes 34 to 45: the break after byte 39
  search.foundLength = 12;
  draw();
  EXPECT_EQ(console.readCell(3, 35).attribute, colours.found().attribute);
  EXPECT_EQ(console.readCell(3, 40).attribute, colours.found().attribute);
  EXPECT_EQ(console.readCell(4, 1).character, kContinuationMark);
  EXPECT_EQ(console.readCell(4, 2).attribute, colours.found().attribute);
  EXPECT_EQ(console.readCell(4, 7).attribute, colours.found().attribute);
  EXPECT_EQ(console.readCell(4, 8).attribute, colours.regular().attribute);

  view.topLine = 2;
  view.topByte = 80;
  terminal.setSize(10, 60);
  fitScreenToTerminal(console, view);
  draw();
  EXPECT_EQ(top(), (RowPlace{2, 60}));  // the 60-column row that holds byte 80
  EXPECT_EQ(row(2), ">" + prose(150).substr(60, 59));
}

}  // namespace
}  // namespace dolv
