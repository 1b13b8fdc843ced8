/*
 * Checks how marking turns the window's position into a range of lines. Tests set topLine, call
 * the marking functions directly and compare markTop and markBottom, where 0 in both means nothing
 * is marked.
 */
#include "ops/marks.h"

#include <gtest/gtest.h>

#include "ops/viewer_testing.h"

namespace dolv {
namespace {

TEST(Marks, MarkTopAndBottomByTheWindow) {
  // Each step puts a line on top of the window and presses Alt-M ('M'),
  // Alt-B ('B') or Alt-U ('U').
  struct Step {
    int topLine;
    char key;
  };
  const struct {
    const char* name;
    int lineCount;
    MarkRange before;
    std::vector<Step> steps;
    MarkRange after;
  } cases[] = {
      {"Alt-M on a fresh start marks one line", 200, {0, 0}, {{40, 'M'}}, {40, 40}},
      {"then Alt-B further down", 200, {0, 0}, {{40, 'M'}, {60, 'B'}}, {40, 82}},
      {"Alt-M below the range drops the old top", 200, {100, 120}, {{150, 'M'}}, {120, 150}},
      {"Alt-B above the range drops the old bottom", 200, {100, 120}, {{68, 'B'}}, {90, 100}},
      {"Alt-M inside the range moves the top", 200, {100, 120}, {{110, 'M'}}, {110, 120}},
      {"Alt-B near the end stops at the last line", 30, {0, 0}, {{20, 'B'}}, {30, 30}},
      {"Alt-B on a fresh start marks one line", 200, {0, 0}, {{1, 'B'}}, {23, 23}},
      {"Alt-U unmarks", 200, {100, 120}, {{5, 'U'}}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestViewer t;
    t.loadLines(numberedLines(c.lineCount));
    t.viewer.marks = c.before;
    // The marks carry over from step to step, which lets a case build a range with two keys.
    for (const Step& step : c.steps) {
      t.viewer.view.topLine = static_cast<std::int16_t>(step.topLine);
      if (step.key == 'M') markTopLine(t.viewer);
      if (step.key == 'B') markBottomLine(t.viewer);
      if (step.key == 'U') unmarkAll(t.viewer);
    }
    EXPECT_EQ(t.viewer.marks.markTop, c.after.markTop);
    EXPECT_EQ(t.viewer.marks.markBottom, c.after.markBottom);
  }
}

TEST(Marks, BottomLineFollowsTheScreenRows) {
  TestViewer t;
  t.loadLines(numberedLines(200));
  t.viewer.view.pageLines = 45;  // 50 rows: 48 text rows
  // The terminal is resized along with pageLines, because the count of visible rows is worked out
  // from the console and the view together. The result is 10 + 48 - 1 = 57.
  t.terminal.setSize(50, 80);
  t.viewer.view.topLine = 10;
  markBottomLine(t.viewer);
  EXPECT_EQ(t.viewer.marks.markTop, 57);
  EXPECT_EQ(t.viewer.marks.markBottom, 57);
}

}  // namespace
}  // namespace dolv

namespace dolv {
namespace {

TEST(Marks, AnEmptyDocumentMarksNothing) {
  TestViewer t;
  t.loadText("");
  markTopLine(t.viewer);
  // There is no early return here as in markTopLine: the last line is limited to a lineCount of 0,
  // and storing 0 in both ends still means unmarked.
  markBottomLine(t.viewer);
  EXPECT_EQ(t.viewer.marks.markTop, 0);
  EXPECT_EQ(t.viewer.marks.markBottom, 0);
}

}  // namespace
}  // namespace dolv
