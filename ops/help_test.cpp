#include "ops/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/search.h"
#include "ops/viewer_testing.h"

namespace dolv {
namespace {

// The key lines as the help screen shows them.
const std::vector<std::string> kKeys = {
    "  Up        move up one line              Alt-J or Alt-G jump to DOS",
    "  Down      move down one line            Alt-M  mark top line for copy/print",
    "  Home/End  move to top/bottom of doc     Alt-B  mark bottom line for copy/print",
    "  PgUp/PgDn move screen's worth in doc    Alt-U  unmark all lines",
    "  +/-/G/#   go to given line number       Alt-C or Alt-D copy marked/all lines",
    "  Right     move right one column         Alt-P  print marked/all lines",
    "  Left      move left one column          \\ or / or F  forward search for text",
    "  Tab       move 8 columns to the right   F3     forward search for same text",
    "  Shift-Tab move 8 columns to the left    F9     backward search for same text",
    "  Ctrl-Right move to far right of doc     Alt-E  shift to 43/50 lines (EGA/VGA)",
    "  Ctrl-Left move to far left of document  Alt-R  show ruler line",
    "  F1        get this help screen          Space/b page, j/k line, n/N again",
    "  Esc       leave program                 Ctrl-F page eject on printer",
    "  Alt-W     wrap long lines at the edge (on/off)",
};

class HelpTest : public ::testing::Test {
 protected:
  HelpTest() {
    t.loadLines(numberedLines(40));
    // Fills the status row with a pattern, so that a clear or a scroll reaching row 25 would show.
    t.viewer.console.writeCells(std::string(80, '='), 25, 1, 0x70, false);
  }

  // Shows the screen and returns its rows 1 to 24 as printed.
  std::vector<std::string> show() {
    t.terminal.pause(0).key("x");
    showHelp(t.viewer);
    std::vector<std::string> rows;
    for (int r = 1; r <= 24; ++r) rows.push_back(t.row(r));
    return rows;
  }

  TestViewer t;
};

TEST_F(HelpTest, NoMarksAndNoSearch) {
  std::vector<std::string> rows = show();
  EXPECT_EQ(rows[0], "DOLV by the DOLV developers,  free software");
  for (std::size_t i = 0; i < kKeys.size(); ++i) EXPECT_EQ(rows[1 + i], kKeys[i]) << "key line " << i + 1;
  EXPECT_EQ(rows[15], "");
  EXPECT_EQ(rows[16], "No lines are marked at this point.");
  EXPECT_EQ(rows[17], "No search word in the queue.");
  EXPECT_EQ(rows[18], "Press a key to return to document");
  EXPECT_EQ(rows[19], "");
  EXPECT_EQ(t.row(25), std::string(80, '=')) << "the status row stays";
  EXPECT_TRUE(t.terminal.scriptEmpty()) << "the key that returns is used up";
}

TEST_F(HelpTest, MarksAndTheLastCaseInsensitiveSearch) {
  std::vector<std::string> lines = numberedLines(40);
  lines[11] = "here is abc";
  t.loadLines(lines);
  t.terminal.text("abc").key("\r");
  promptSearch(t.viewer, 'F');
  t.viewer.marks = {40, 82};
  std::vector<std::string> rows = show();
  EXPECT_EQ(rows[16], "Lines marked:  40 to 82");
  EXPECT_EQ(rows[17], "Last search text was \"ABC\", found at line 12");
  EXPECT_EQ(rows[18], "  Pressing F3 will search for next occurrence of it, F9 for prior.");
  EXPECT_EQ(rows[19], "Press a key to return to document");
}

TEST_F(HelpTest, GlyphTrailerSitsBetweenTheCreditPartsAndGoesOutside25Rows) {
  t.viewer.run.glyphTrailer = "\x01\x02";
  EXPECT_EQ(show()[0], "DOLV by the DOLV developers, \x01\x02 free software");
  t.viewer.console.setScreenRows(43);
  // showHelp goes by pageLines alone: 20 means the 25-row mode, and any other value empties the
  // trailer before the credit line is printed.
  t.viewer.view.pageLines = 38;
  EXPECT_EQ(show()[0], "DOLV by the DOLV developers,  free software");
  EXPECT_EQ(t.viewer.run.glyphTrailer, "");
}

TEST_F(HelpTest, MouseClickReturns) {
  // showHelp hands this value to waitForKey, which must then accept a click in place of a key.
  t.viewer.run.mouseButtons = 2;
  t.terminal.mouseButtons = 2;
  t.terminal.pause(0).mousePress(5, 5).mouseRelease(5, 5);
  showHelp(t.viewer);
  // Both the press and the release have to be used up, so that no half of the click is left for
  // the document view.
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

}  // namespace
}  // namespace dolv
