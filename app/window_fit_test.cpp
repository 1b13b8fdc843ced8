#include "app/window_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_loop.h"
#include "app/run_testing.h"
#include "config/options.h"
#include "ops/help.h"
#include "platform/keys.h"
#include "screen/screen_size.h"

namespace dolv {
namespace {

constexpr int kLongLine = 300;

// The character at column `column` of line `line` of the wide document: a
// cell shown at the wrong place shows another one.
char wideChar(int line, int column) { return static_cast<char>('!' + (line * 31 + column) % 90); }

std::vector<std::string> wideLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    std::string line;
    for (int c = 1; c <= kLongLine; ++c) line += wideChar(i, c);
    lines.push_back(line);
  }
  return lines;
}

// A viewer on a terminal of `rows` x `columns`, its screen started as the
// run starts it, under /FIT or /-FIT. The status line's colours differ from
// the text's, so that a row's colour shows.
struct FitViewer : AppTestViewer {
  FitViewer(int rows, int columns, bool fit = true) {
    ColourEntry& status = viewer.settings.colours.entry[2];
    status = {15, 1, makeAttribute(15, 1)};
    terminal.setSize(rows, columns);
    viewer.view.fitWindow = fit;
    startScreenSize(viewer.console, viewer.view, false);
    watchTerminalSize(viewer);
  }
  Console& console() { return viewer.console; }
  // A row of the last frame, trailing blanks left out.
  std::string shown(int row) const {
    std::string text = terminal.rowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Runs the loop over the keys scripted; true when it ended with the
  // script (false: the script ran out while the viewer waited, and the last
  // frame is the one it waited with).
  bool runKeys() {
    redrawScreen(viewer);
    try {
      runCommandLoop(viewer);
    } catch (const std::runtime_error&) {
      return false;
    }
    return true;
  }
  std::uint8_t status() const { return viewer.settings.colours.status().attribute; }
};

// The whole numbers of a row, in order.
std::vector<long> numbersIn(const std::string& row) {
  std::vector<long> numbers;
  for (std::size_t i = 0; i < row.size();) {
    if (row[i] < '0' || row[i] > '9') {
      ++i;
      continue;
    }
    long n = 0;
    for (; i < row.size() && row[i] >= '0' && row[i] <= '9'; ++i) n = n * 10 + (row[i] - '0');
    numbers.push_back(n);
  }
  return numbers;
}

const struct Size {
  int rows, columns;
} kSizes[] = {{10, 40}, {25, 80}, {43, 132}, {60, 200}};

// On every size every row and column of a document of 300-column lines is
// shown, at its place, by paging down and tabbing right; the status line
// shows its four numbers whole; the first row and the status line are in
// the status colours to the right edge.
TEST(WholeWindow, EveryRowAndColumnIsReachable) {
  const int lineCount = 70;
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    FitViewer t(size.rows, size.columns);
    t.load(wideLines(lineCount));
    Viewer& v = t.viewer;
    ASSERT_EQ(t.console().rows(), size.rows);
    ASSERT_EQ(t.console().columns(), size.columns);
    EXPECT_EQ(v.view.pageLines, size.rows - 5);

    std::vector<std::vector<bool>> seen(lineCount + 1, std::vector<bool>(kLongLine + 1, false));
    auto record = [&] {
      for (int r = 2; r <= size.rows - 1; ++r) {
        const int line = v.view.topLine + r - 2;
        if (line > lineCount) break;
        for (int c = 1; c <= size.columns; ++c) {
          const int column = v.view.leftColumn + c - 1;
          if (column > kLongLine) break;
          ASSERT_EQ(static_cast<char>(t.console().readCell(r, c).character), wideChar(line, column))
              << "row " << r << ", column " << c;
          seen[line][column] = true;
        }
      }
    };
    auto sweep = [&] {
      runCommand(v, -kScanCtrlLeft);
      while (true) {
        record();
        const int left = v.view.leftColumn;
        runCommand(v, kKeyTab);
        if (v.view.leftColumn == left) break;
      }
    };
    runCommand(v, -kScanHome);
    while (true) {
      sweep();
      const int top = v.view.topLine;
      runCommand(v, -kScanPgDn);
      if (v.view.topLine == top) break;
    }
    runCommand(v, -kScanEnd);
    sweep();
    for (int line = 1; line <= lineCount; ++line)
      for (int column = 1; column <= kLongLine; ++column)
        ASSERT_TRUE(seen[line][column]) << "line " << line << ", column " << column;

    // At the far right: the last column shows in the last screen column.
    runCommand(v, -kScanCtrlRight);
    EXPECT_EQ(v.view.leftColumn, kLongLine - size.columns + 1);
    EXPECT_EQ(static_cast<char>(t.console().readCell(2, size.columns).character), wideChar(v.view.topLine, kLongLine));
    runCommand(v, -kScanRight);
    EXPECT_EQ(v.view.leftColumn, kLongLine - size.columns + 1);

    std::string status;
    for (int c = 1; c <= size.columns; ++c) status += static_cast<char>(t.console().readCell(size.rows, c).character);
    EXPECT_EQ(numbersIn(status), (std::vector<long>{v.view.topLine, lineCount, v.view.leftColumn, kLongLine}))
        << status;
    for (int row : {1, size.rows}) {
      SCOPED_TRACE(row);
      EXPECT_EQ(t.console().readCell(row, 1).attribute, t.status());
      EXPECT_EQ(t.console().readCell(row, size.columns).attribute, t.status());
    }
    EXPECT_EQ(t.console().readCell(2, size.columns).attribute, v.settings.colours.regular().attribute);
  }
}

// Paging, End and the marks use the rows shown: the filled height, or 25
// rows after Alt-E; Alt-E on a terminal of 25 rows or fewer only redraws.
TEST(WholeWindow, HeightAndAltE) {
  FitViewer t(60, 200);
  t.load(numberedLines(500));
  Viewer& v = t.viewer;
  runCommand(v, -kScanPgDn);
  EXPECT_EQ(v.view.topLine, 1 + 55);
  runCommand(v, -kScanAltB);
  EXPECT_EQ(v.marks.markBottom, 56 + 58 - 1);
  runCommand(v, -kScanEnd);
  EXPECT_EQ(v.view.topLine, 500 - 55);

  runCommand(v, -kScanAltE);
  EXPECT_EQ(t.console().rows(), 25);
  EXPECT_EQ(t.console().columns(), 200);
  runCommand(v, -kScanPgUp);
  EXPECT_EQ(v.view.topLine, 500 - 55 - 20);
  // The 25-row mode stays 25 rows through a resize; the width follows.
  t.terminal.resize(50, 120);
  EXPECT_FALSE(t.runKeys());
  EXPECT_EQ(t.terminal.lastFrameRows(), 25);
  EXPECT_EQ(t.terminal.lastFrameColumns(), 120);
  runCommand(v, -kScanAltE);
  EXPECT_EQ(t.console().rows(), 50);
  EXPECT_EQ(v.view.pageLines, 45);

  FitViewer small(20, 70);
  small.load(numberedLines(100));
  runCommand(small.viewer, -kScanAltE);
  small.console().present();
  EXPECT_EQ(small.console().rows(), 20);
  EXPECT_NE(small.shown(20).find("Line     1:  100"), std::string::npos) << small.shown(20);
}

// A search puts the hit's last byte in the text area's last column at most.
TEST(WholeWindow, SearchHitsAreShownWithinTheWidth) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(size.columns);
    FitViewer t(size.rows, size.columns);
    std::vector<std::string> lines(30, std::string(kLongLine, '.'));
    lines[19].replace(250, 6, "needle");
    t.load(lines);
    t.terminal.text("/needle\r");
    EXPECT_FALSE(t.runKeys());
    const Viewer& v = t.viewer;
    EXPECT_EQ(v.view.topLine, 17);
    EXPECT_EQ(v.view.leftColumn, std::max(251 + 6 - size.columns, 1));
    const int column = 251 - v.view.leftColumn + 1;
    EXPECT_EQ(t.shown(5).substr(static_cast<std::size_t>(column - 1), 6), "needle");
    EXPECT_EQ(t.terminal.attributeAt(5, column + 5), v.settings.colours.found().attribute);
  }
}

// /-FIT is the first version's screen whatever the terminal's size: the
// frames on a 200 x 60 terminal are those of 80 x 25, and Alt-E gives 50
// rows of 80 columns.
TEST(WholeWindow, NoFitGivesTheFirstVersionsFrames) {
  auto frames = [](int rows, int columns, bool fit) {
    FitViewer t(rows, columns, fit);
    t.load(wideLines(100));
    t.terminal.text("/%\r").ext(kScanPgDn).ext(kScanCtrlRight).ext(kScanAltM).ext(kScanDown).ext(kScanAltB);
    t.terminal.ext(kScanAltR).key("\t").resize(rows + 5, columns + 7);
    EXPECT_FALSE(t.runKeys());
    return std::make_pair(t.terminal.lastFrame(), t.viewer.view.leftColumn);
  };
  const auto today = frames(25, 80, false);
  EXPECT_EQ(today.second, kLongLine - 79);
  EXPECT_EQ(frames(60, 200, false), today);
  EXPECT_EQ(frames(25, 80, true).first.size(), static_cast<std::size_t>((25 + 5) * (80 + 7)));

  FitViewer vga(60, 200, false);
  vga.load(numberedLines(100));
  runCommand(vga.viewer, -kScanAltE);
  EXPECT_EQ(vga.console().rows(), 50);
  EXPECT_EQ(vga.console().columns(), 80);
}

// A resize keeps the top line, fits the screen at once and keeps found text
// in view.
TEST(WholeWindow, ResizeKeepsTheTopLineAndTheFoundText) {
  FitViewer t(25, 80);
  t.load(wideLines(100));
  t.terminal.text("G40\r").resize(43, 132);
  EXPECT_FALSE(t.runKeys());
  EXPECT_EQ(t.terminal.lastFrameRows(), 43);
  EXPECT_EQ(t.terminal.lastFrameColumns(), 132);
  EXPECT_EQ(t.viewer.view.topLine, 40);
  EXPECT_EQ(t.terminal.attributeAt(43, 132), t.status());
  EXPECT_EQ(numbersIn(t.shown(43)), (std::vector<long>{40, 100, 1, kLongLine}));

  // Found on the 4th row at columns 120-125, then the window shrinks.
  FitViewer f(43, 132);
  std::vector<std::string> lines(100, std::string(kLongLine, '.'));
  lines[59].replace(119, 6, "needle");
  f.load(lines);
  f.terminal.text("/needle\r").resize(5, 40);
  EXPECT_FALSE(f.runKeys());
  const ViewState& view = f.viewer.view;
  EXPECT_EQ(f.terminal.lastFrameRows(), 5);
  EXPECT_EQ(view.topLine, 60 - 3 + 1);  // the found line on the last of 3 text rows
  EXPECT_EQ(view.leftColumn, 125 - 40 + 1);
  EXPECT_EQ(f.shown(4).substr(34, 6), "needle");
}

// A resize while a prompt, the copy dialog, help or the memory report waits
// draws that screen again at once, in the new size, with nothing stale.
TEST(WholeWindow, ResizeRedrawsTheScreenShown) {
  const struct {
    const char* name;
    std::string keys;
    int row;  // 0: the row above the status line
    std::string text;
    bool fullScreen;
  } screens[] = {
      {"the line prompt", "G12", 2, "Goto which line? 12", false},
      {"the search prompt", "/abc", 2, "Search for what character string? abc", false},
      {"the copy dialog", std::string("\0.Sx", 4), 3, "Enter file name to write to? x", false},
      {"help", std::string("\0;", 2), 0, std::string(kHelpReturn), true},
      {"the memory report", std::string("\0h", 2), 1, "FRE(A)  (temp strings) =", true},
  };
  for (const Size& to : {Size{43, 132}, Size{10, 40}}) {
    for (const auto& s : screens) {
      SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(to.columns));
      FitViewer t(25, 80);
      t.load(numberedLines(100));
      // The first key is carried out by itself: the frame the screen waits
      // with after the resize is then the last one (a waiting screen ends
      // when the script does, with nothing drawn after it).
      const std::string first = s.keys[0] == '\0' ? s.keys.substr(0, 2) : s.keys.substr(0, 1);
      t.terminal.pause(0).text(s.keys.substr(first.size())).resize(to.rows, to.columns);
      redrawScreen(t.viewer);
      try {
        runCommand(t.viewer, keyCode(first));
      } catch (const std::runtime_error&) {
      }
      ASSERT_EQ(t.terminal.lastFrameRows(), to.rows);
      ASSERT_EQ(t.terminal.lastFrameColumns(), to.columns);
      // Help on a screen shorter than it scrolls up to its last line.
      const int row = s.row != 0 ? s.row : to.rows < 25 ? to.rows - 1 : 19;
      EXPECT_EQ(t.shown(row).substr(0, s.text.size()), s.text.substr(0, static_cast<std::size_t>(to.columns)));
      // The document's status line, whole, on the new last row; nothing of
      // the old screen left in the rows and columns the new one gained.
      EXPECT_EQ(numbersIn(t.shown(to.rows)), (std::vector<long>{1, 100, 1, t.viewer.document.longestLine}));
      for (int r = 1; r < to.rows; ++r) {
        if (s.fullScreen && r > 19) {
          EXPECT_EQ(t.shown(r), "") << r;
        }
        EXPECT_LE(t.shown(r).size(), 80u) << r;
        EXPECT_EQ(t.terminal.attributeAt(r, to.columns), t.terminal.attributeAt(r, std::min(to.columns, 60))) << r;
      }
    }
  }
  // The prompt goes on after the resize: the entry typed before it counts.
  FitViewer t(25, 80);
  t.load(numberedLines(100));
  t.terminal.text("G1").resize(43, 132).text("2\r");
  EXPECT_FALSE(t.runKeys());
  EXPECT_EQ(t.viewer.view.topLine, 12);
  EXPECT_EQ(t.shown(2), "line 12");
}

}  // namespace
}  // namespace dolv

namespace dolv {
namespace {

// Words of 9 letters and a blank, `length` bytes; the word at byte `at` is `word`.
std::string paragraph(int length, int at = -1, const std::string& word = "") {
  std::string text;
  while (static_cast<int>(text.size()) < length) text += std::string(9, static_cast<char>('a' + text.size() / 10 % 26)) + " ";
  text.resize(static_cast<std::size_t>(length));
  if (at >= 0) text.replace(static_cast<std::size_t>(at), word.size(), word);
  return text;
}

// The wrap view through the command loop: Alt-W keeps the top line both
// ways; a search puts the hit's row on the fourth text row and highlights
// it across the row's break; Alt-M and Alt-B mark the lines of the top and
// bottom rows, and the screen's copy writes the lines whose rows are shown.
TEST(WrapView, KeysKeepTheirMeaningInLines) {
  FitViewer t(10, 40);
  std::vector<std::string> lines;
  for (int i = 1; i <= 30; ++i) lines.push_back(i == 20 ? paragraph(300) : "line " + std::to_string(i));
  t.load(lines);
  Viewer& v = t.viewer;
  runCommand(v, -kScanDown);
  runCommand(v, -kScanAltW);
  EXPECT_TRUE(v.view.wrap);
  EXPECT_EQ(v.view.topLine, 2);
  runCommand(v, -kScanAltW);
  EXPECT_FALSE(v.view.wrap);
  EXPECT_EQ(v.view.topLine, 2);

  // Line 20's first row ends with "ddd " (bytes 36-39), its second begins
  // with "eee": the hit's row is the fourth text row, the hit on both rows.
  runCommand(v, -kScanAltW);
  t.terminal.text("/ddd eee\r");
  EXPECT_FALSE(t.runKeys());
  EXPECT_EQ(v.view.topLine, 17);
  EXPECT_EQ(t.shown(4), "line 19");
  const std::uint8_t found = v.settings.colours.found().attribute;
  EXPECT_EQ(t.terminal.attributeAt(5, 36), v.settings.colours.regular().attribute);
  EXPECT_EQ(t.terminal.attributeAt(5, 37), found);
  EXPECT_EQ(t.terminal.attributeAt(5, 40), found);
  EXPECT_EQ(t.terminal.attributeAt(6, 2), found);
  EXPECT_EQ(t.terminal.attributeAt(6, 4), found);
  EXPECT_EQ(t.terminal.attributeAt(6, 5), v.settings.colours.regular().attribute);
  EXPECT_EQ(numbersIn(t.shown(10)), (std::vector<long>{17, 30, 1, 300}));

  // 8 rows from line 17: 17, 18, 19 and five of line 20's.
  runCommand(v, -kScanAltM);
  runCommand(v, -kScanAltB);
  EXPECT_EQ(v.marks.markTop, 17);
  EXPECT_EQ(v.marks.markBottom, 20);
  t.terminal.ext(kScanAltP).pause(0).text("S");
  EXPECT_FALSE(t.runKeys());
  ASSERT_EQ(t.system.spoolJobs.size(), 1u);
  const std::string& printed = t.system.spoolJobs[0].bytes;
  EXPECT_EQ(printed.substr(0, 27), "line 17\r\nline 18\r\nline 19\r\n");
  EXPECT_NE(printed.find(paragraph(300)), std::string::npos);
  EXPECT_EQ(printed.find("line 21"), std::string::npos);
}

// /LWRAP starts in the wrap view; without it, and with /-LWRAP, the view is
// as it always was; a resize in the wrap view keeps the top row's place.
TEST(WrapView, OptionAndResize) {
  for (const char* option : {"/LWRAP", "/-LWRAP", ""}) {
    SCOPED_TRACE(option);
    AppTestViewer t;
    t.load({paragraph(200), "two"});
    ConfigContext config{t.viewer.console, t.system, t.fs, t.viewer.settings, t.viewer.view, t.viewer.run,
                         IdentityMarkers{}};
    TokenList tokens = tokenize(option);
    ASSERT_EQ(applyOptions(config, tokens), std::nullopt);
    EXPECT_EQ(t.viewer.settings.wrapLines, std::string(option) == "/LWRAP");
  }
  FitViewer t(25, 80);
  t.load({"one", paragraph(2000), "three"});
  Viewer& v = t.viewer;
  runCommand(v, -kScanAltW);
  for (int i = 0; i < 11; ++i) runCommand(v, -kScanDown);
  EXPECT_EQ(v.view.topLine, 2);
  EXPECT_EQ(v.view.topByte, 800);  // the 11th row: 80 bytes a row
  t.terminal.resize(25, 120);
  EXPECT_FALSE(t.runKeys());
  EXPECT_EQ(v.view.topLine, 2);
  EXPECT_EQ(v.view.topByte, 720);  // the 120-column row that holds byte 800
  EXPECT_EQ(t.shown(2).substr(0, 1), "\x1a");  // the continuation mark, as its glyph
}

}  // namespace
}  // namespace dolv
