// A hundred thousand random keys and clicks against documents of 0, 1, 30
// and 16000 lines: after every command the view and the mark range stay
// within their bounds, and the screen is what a fresh redraw of that state
// draws.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "app/command_loop.h"
#include "app/run_testing.h"
#include "platform/keys.h"
#include "screen/button_bar.h"

namespace dolv {
namespace {

// Every bound extended key and one unbound (F2), by scan code.
constexpr int kScans[] = {kScanShiftTab,  kScanAltE,     kScanAltR,     kScanAltU, kScanAltP,  kScanAltD,
                          kScanAltG,      kScanAltJ,     kScanAltC,     kScanAltB, kScanAltM,  kScanF1,
                          kScanF3,        kScanF9,       kScanHome,     kScanUp,   kScanPgUp,  kScanLeft,
                          kScanRight,     kScanEnd,      kScanDown,     kScanPgDn, kScanAltF1, kScanCtrlLeft,
                          kScanCtrlRight, kScanCtrlPgDn, kScanCtrlPgUp, kScanF2};
// Every bound character but the ones that leave, the prompt keys, the keys
// a pager user presses first and a few unbound ones.
constexpr int kChars[] = {kKeyCtrlF, kKeyCtrlP, kKeyTab, '#', '+',       '-',       'G', 'g',       '/',       'F',
                          '\\',      'f',       ' ',     'b', kKeyCtrlB, kKeyEnter, 'j', kKeyCtrlN, kKeyCtrlE, 'k',
                          kKeyCtrlY, kKeyCtrlK, 'n',     'N', 'h',       '?',       'z', 1,         200};
// Their key codes: minus the scan code of an extended key, a character's code.
constexpr auto kCodes = [] {
  std::array<int, std::size(kScans) + std::size(kChars)> codes{};
  std::size_t n = 0;
  for (int scan : kScans) codes[n++] = -scan;
  for (int c : kChars) codes[n++] = c;
  return codes;
}();

struct RandomKeys : AppTestViewer {
  std::mt19937 random{12345};

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  std::string randomEntry() {
    static const std::string kChars = "0123456789.-+ aeLINEline";
    std::string entry;
    for (int i = pick(6); i > 0; --i) entry += kChars[pick(static_cast<int>(kChars.size()))];
    return entry;
  }

  // What a key's dialog or prompt reads, scripted ahead of it.
  void answer(int code) {
    switch (code) {
      case '#':
      case '+':
      case '-':
      case 'G':
      case 'g':
      case '/':
      case 'F':
      case '\\':
      case 'f':
        terminal.text(randomEntry() + (pick(5) == 0 ? "\x1b" : "\r"));
        break;
      case -kScanF1:
      case 'h':
      case '?':
      case -kScanAltF1:
        terminal.key("k");
        break;
      case -kScanAltP:
        terminal.key(pick(2) ? "s" : "\x1b");
        break;
      case -kScanAltD:
      case -kScanAltC:
        terminal.text(pick(2) ? "f" : "\x1b").text("out.txt\r").text("o");
        break;
      default:
        break;
    }
  }

  void checkBounds(int lineCount) {
    const ViewState& view = viewer.view;
    const MarkRange& marks = viewer.marks;
    ASSERT_GE(view.topLine, 1);
    ASSERT_LE(view.topLine, std::max(lineCount, 1));
    ASSERT_GE(view.leftColumn, 1);
    ASSERT_LE(view.leftColumn, std::max<std::int32_t>(viewer.document.longestLine - 79, 1));
    ASSERT_TRUE(view.pageLines == 20 || view.pageLines == 38 || view.pageLines == 45);
    if (marks.markTop == 0) {
      ASSERT_EQ(marks.markBottom, 0);
    } else {
      ASSERT_GE(marks.markTop, 1);
      ASSERT_LE(marks.markTop, marks.markBottom);
      ASSERT_LE(marks.markBottom, lineCount);
    }
  }

  // Rows other than 2 and the status row, which may keep a message through
  // one redraw, must come out the same from a fresh redraw.
  void checkRedraw() {
    Console& c = viewer.console;
    std::vector<Cell> before;
    for (int r = 1; r <= c.rows(); ++r)
      for (int col = 1; col <= 80; ++col) before.push_back(c.readCell(r, col));
    redrawScreen(viewer);
    for (int r = 1; r < c.rows(); ++r) {
      if (r == 2) continue;
      for (int col = 1; col <= 80; ++col)
        ASSERT_EQ(c.readCell(r, col), before[(r - 1) * 80 + col - 1]) << "row " << r << " column " << col;
    }
  }

  void run(int keys) {
    const int lineCount = viewer.document.lineCount;
    redrawScreen(viewer);
    double lastMouseEvent = 0;
    for (int i = 0; i < keys; ++i) {
      int code;
      if (pick(8) == 0) {
        int row = pick(4) == 0 ? 2 + pick(20) : 1;
        terminal.mousePress(row, 1 + pick(80), pick(10) == 0).mouseRelease(row, 1 + pick(80));
        terminal.pollKey();  // the reports arrive
        system.advance(0.2);
        code = mouseKey(viewer.console, lastMouseEvent);
        if (code == kKeyEsc) code = 0;  // a right click would leave
      } else {
        code = kCodes[pick(static_cast<int>(std::size(kCodes)))];
      }
      if (code == 0) continue;
      answer(code);
      ASSERT_TRUE(runCommand(viewer, code));
      terminal.flushKeys();
      ASSERT_NO_FATAL_FAILURE(checkBounds(lineCount)) << "after key " << i << " code " << code;
      if (i % 7 == 0) {
        ASSERT_NO_FATAL_FAILURE(checkRedraw()) << "after key " << i << " code " << code;
      }
    }
  }
};

struct RandomKeysTest : ::testing::TestWithParam<int>, RandomKeys {};

TEST_P(RandomKeysTest, ViewStaysInBoundsAndRedrawsTheSame) {
  int lines = GetParam();
  std::vector<std::string> text;
  for (int i = 1; i <= lines; ++i)
    text.push_back(std::string(static_cast<std::size_t>(i * 37 % 230), static_cast<char>('a' + i % 26)));
  load(text);
  terminal.mouseButtons = 2;
  viewer.run.mouseButtons = 2;
  terminal.setSize(50, 80);
  run(25000);
}

INSTANTIATE_TEST_SUITE_P(Documents, RandomKeysTest, ::testing::Values(0, 1, 30, 16000));

}  // namespace
}  // namespace dolv
