#include "screen/render.h"

#include <gtest/gtest.h>

#include "platform/fake_terminal.h"
#include "screen/testing_document.h"

namespace dolv {
namespace {

struct RenderTest : ::testing::Test {
  FakeSystem system;
  FakeTerminal terminal{system};
  FakeFileSystem fs;
  Console console{terminal, system};
  Document doc;
  ViewState view;
  MarkRange marks;
  SearchState search;
  RunValues run;
  ColourTable colours;
  std::string title = "Title";
  std::string date;

  RenderTest() {
    const int values[6][2] = {{7, 0}, {15, 0}, {15, 1}, {15, 7}, {14, 3}, {12, 7}};
    for (int k = 1; k <= 5; ++k) colours.entry[k] = {values[k][0], values[k][1], makeAttribute(values[k][0], values[k][1])};
    run.keyHintLine = "== Press F1 for Help, PgDn, PgUp, Esc to Quit ==================================";
    run.statusTemplate = "==\\                                          \\ Line #####:##### Col ####:####===";
  }
  void draw() {
    RenderInputs in{doc, view, marks, search, run, colours, title, date};
    redrawScreen(console, in);
  }
  std::string row(int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(console.readCell(r, c).character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::uint8_t attr(int r, int c) { return console.readCell(r, c).attribute; }
};

TEST_F(RenderTest, ShortDocumentLeavesRowsBlankAndShowsPosition) {
  loadTestDocument(doc, fs, numberedLines(10));
  draw();
  EXPECT_EQ(row(1), run.keyHintLine);
  EXPECT_EQ(row(2), "line 1");
  EXPECT_EQ(row(11), "line 10");
  EXPECT_EQ(row(12), "");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "==Title" + std::string(39, ' ') + " Line     1:   10 Col    1:   7===");
  EXPECT_EQ(attr(25, 1), colours.status().attribute);
  EXPECT_EQ(attr(1, 80), colours.status().attribute);
  EXPECT_EQ(attr(5, 40), colours.regular().attribute);
}

TEST_F(RenderTest, MarkedTextColoursOnlyTheWrittenCells) {
  loadTestDocument(doc, fs, {"one", "abcde", "", "four"});
  marks = {2, 3};
  draw();
  EXPECT_EQ(attr(3, 1), colours.marked().attribute);
  EXPECT_EQ(attr(3, 5), colours.marked().attribute);
  EXPECT_EQ(attr(3, 6), colours.regular().attribute);
  EXPECT_EQ(attr(4, 1), colours.regular().attribute);  // an empty marked line shows no mark
  EXPECT_EQ(attr(2, 1), colours.regular().attribute);
}

TEST_F(RenderTest, RulerLabelsTheColumns) {
  view.rulerOn = 1;
  const struct {
    int left;
    std::string start;  // with '=' for 209 and '+' for 216
  } cases[] = {
      {1, "====+===1.0===+===2.0"},
      {95, "+==10.0===+==11.0="},
      {100, ".0===+==11.0="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    view.leftColumn = static_cast<std::int16_t>(c.left);
    draw();
    std::string shown = row(1).substr(0, c.start.size());
    for (char& ch : shown) {
      if (static_cast<unsigned char>(ch) == 209) ch = '=';
      if (static_cast<unsigned char>(ch) == 216) ch = '+';
    }
    EXPECT_EQ(shown, c.start);
  }
  view.leftColumn = 1;
  draw();
  EXPECT_EQ(row(1).substr(78, 2), "8.");
}

TEST_F(RenderTest, FoundTextOverlayFollowsItsVisibilityRules) {
  loadTestDocument(doc, fs, {std::string(29, '.') + "FOUND" + std::string(100, '.')});
  search.searchText = "FOUND";
  search.foundLine = 1;
  search.foundColumn = 30;
  view.leftColumn = 25;
  draw();
  EXPECT_EQ(attr(2, 5), colours.regular().attribute);
  EXPECT_EQ(attr(2, 6), colours.found().attribute);
  EXPECT_EQ(attr(2, 10), colours.found().attribute);
  EXPECT_EQ(attr(2, 11), colours.regular().attribute);
  view.leftColumn = 31;
  draw();
  for (int c = 1; c <= 80; ++c) EXPECT_NE(attr(2, c), colours.found().attribute);
}

TEST_F(RenderTest, OverlayIsCutAtTheScreenEdge) {
  loadTestDocument(doc, fs, {std::string(78, '.') + "FOUND"});
  search = {"FOUND", 0, 1, 1, 79};
  draw();
  EXPECT_EQ(attr(2, 79), colours.found().attribute);
  EXPECT_EQ(attr(2, 80), colours.found().attribute);
  EXPECT_EQ(attr(3, 1), colours.regular().attribute);
}

TEST_F(RenderTest, ControlBytesAreOneCellEach) {
  loadTestDocument(doc, fs, {"a\tb\x1b[2Jc"});
  draw();
  EXPECT_EQ(row(2), "a\tb\x1b[2Jc");
}

TEST_F(RenderTest, LinesBeyondTheWindowShowEmpty) {
  std::vector<std::string> lines(5, std::string(3000, 'x'));
  loadTestDocument(doc, fs, lines);
  draw();
  EXPECT_EQ(row(2), std::string(80, 'x'));
  EXPECT_EQ(row(3), std::string(80, 'x'));
  EXPECT_EQ(row(4), "");  // starts past the 6000-byte window
}

TEST_F(RenderTest, WideStatusValuesStayOnTheStatusRow) {
  loadTestDocument(doc, fs, numberedLines(3));
  doc.longestLine = 123456;
  draw();
  EXPECT_EQ(row(25).size(), 80u);
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(2), "line 1");
}

TEST_F(RenderTest, KeptRowSurvivesOneRedraw) {
  loadTestDocument(doc, fs, numberedLines(30));
  draw();
  console.writeCells("String \"x\" not found", 2, 1, 31, false);
  run.keepRow = 2;
  draw();
  EXPECT_EQ(row(2), "String \"x\" not found");
  draw();
  EXPECT_EQ(row(2), "line 1");
}

}  // namespace
}  // namespace dolv
