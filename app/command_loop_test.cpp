#include "app/command_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/run_testing.h"
#include "app/shell.h"
#include "platform/keys.h"
#include "terminal/key_decoder_testing.h"

namespace dolv {
namespace {

// Input must be queued before run() is called, because the Esc it appends ends the loop and
// anything queued later waits for the next run.
struct CommandLoopTest : ::testing::Test, AppTestViewer {
  // Runs the loop over the scripted keys, ending with Esc once the screen
  // that they leave has been presented.
  void run() {
    terminal.pause(0).key(std::string(1, kKeyEsc));
    // Tests set view fields directly and the loop draws only after a command, so the starting
    // screen has to be drawn here.
    redrawScreen(viewer);
    runCommandLoop(viewer);
  }
  // Binds to the viewer of a base class, which is constructed before this member.
  ViewState& view = viewer.view;
};

TEST(KeyCode, FromKeyStrings) {
  EXPECT_EQ(keyCode(extendedKey(kScanF1)), -kScanF1);
  EXPECT_EQ(keyCode("\x1b"), kKeyEsc);
  EXPECT_EQ(keyCode(""), 0);
  EXPECT_EQ(keyCode(extendedKey(kScanCtrlPgUp)), -kScanCtrlPgUp);
  // Typed letters outside ASCII are characters, never extended keys, whatever their bytes.
  EXPECT_EQ(keyCode("\xc3\xad"), 0xED);
  EXPECT_EQ(keyCode("\xc3\x8f"), 0xCF);
  EXPECT_EQ(keyCode("\xe6\x97\xa5"), 0x65E5);
}

// Halves go to the even neighbour, so .5 gives 0, 1.5 and 2.5 both give 2, and 3.5 gives 4. The
// twenty nines stop at the clamp of 1000000000.
TEST(EntryNumber, ParsesAndRoundsHalvesToEven) {
  const struct {
    const char* entry;
    std::int64_t number;
  } cases[] = {
      {"5", 5},       {"  12abc", 12}, {"2.5", 2},   {"3.5", 4},   {"-7", -7},   {"x", 0},
      {"", 0},        {".5", 0},       {"1.5", 2},   {"+3", 3},    {"99999999999999999999", 1000000000},
      {"0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(entryNumber(c.entry), c.number);
  }
}

TEST_F(CommandLoopTest, VerticalMovementAtTheLimits) {
  load(numberedLines(100));
  const struct {
    const char* name;
    int start;
    int scan;
    int top;
  } cases[] = {
      {"End puts line 80 at the top", 1, kScanEnd, 80},
      {"PgDn from 80 gives 100", 80, kScanPgDn, 100},
      {"PgDn from 81 is refused", 81, kScanPgDn, 81},
      {"PgUp from 15 gives 1", 15, kScanPgUp, 1},
      {"Down stops at the last line", 100, kScanDown, 100},
      {"Up stops at line 1", 1, kScanUp, 1},
      {"Home", 57, kScanHome, 1},
      {"Down", 99, kScanDown, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.topLine = static_cast<std::int16_t>(c.start);
    terminal.ext(c.scan);
    run();
    EXPECT_EQ(view.topLine, c.top);
  }
  // Refused movements are silent; only unbound keys and refused operations beep.
  EXPECT_EQ(terminal.beeps, 0);
}

// Everything a script leaves behind: the view, the search, the bells, the
// frames presented and the last one, what was printed, and whether the
// loop ended before the script did.
struct Outcome {
  int top = 0, left = 0, foundLine = 0, foundPosition = 0, beeps = 0, presents = 0;
  std::vector<Cell> frame;
  std::string printed;
  bool endedEarly = false;
  bool operator==(const Outcome&) const = default;
};

// The frame and the printed bytes are left out: they differ or not with the rest.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "top " << o.top << ", left " << o.left << ", found line " << o.foundLine << " at "
             << o.foundPosition << ", " << o.beeps << " beeps, " << o.presents << " frames"
             << (o.endedEarly ? ", ended early" : "");
}

using Script = void (*)(FakeTerminal&);

// From the state `before` leaves, `keys` (one extended key, or characters),
// then Ctrl-PgDn (quiet here; it ends a waiting screen) and Esc, each after
// a pause.
Outcome outcomeOf(Script before, const std::string& keys) {
  auto t = std::make_unique<AppTestViewer>();
  t->load(numberedLines(100));
  before(t->terminal);
  t->terminal.pause(0);
  // An extended key goes in whole; text() would split it.
  if (keys.size() == 2 && keys[0] == '\0') {
    t->terminal.key(keys);
  } else {
    t->terminal.text(keys);
  }
  t->terminal.pause(0).ext(kScanCtrlPgDn).pause(0).key("\x1b");
  redrawScreen(t->viewer);
  EXPECT_EQ(runCommandLoop(t->viewer), 0);
  Outcome o;
  o.top = t->viewer.view.topLine;
  o.left = t->viewer.view.leftColumn;
  o.foundLine = t->viewer.search.foundLine;
  o.foundPosition = t->viewer.search.foundPosition;
  o.beeps = t->terminal.beeps;
  o.presents = t->terminal.presents;
  o.frame = t->terminal.lastFrame();
  for (const auto& job : t->system.spoolJobs) o.printed += job.bytes;
  o.endedEarly = !t->terminal.scriptEmpty();
  return o;
}

// The keys a pager user presses first act as their twins, from the top with
// no search, in the middle after a search and on the last line; the keys the
// key table binds keep their meaning.
TEST(PagerKeys, EachActsAsItsTwin) {
  const struct {
    const char* name;
    Script before;
  } states[] = {
      {"the top, no search", [](FakeTerminal&) {}},
      {"after a search and F3", [](FakeTerminal& t) { t.text("/line 5\r").ext(kScanF3); }},
      {"the last line", [](FakeTerminal& t) { t.text("G100\r"); }},
  };
  const struct {
    const char* name;
    std::string keys, twin;
  } pairs[] = {
      {"q", "q", "\x1b"},
      {"Q", "Q", "\x1b"},
      {"Space", " ", extendedKey(kScanPgDn)},
      {"b", "b", extendedKey(kScanPgUp)},
      {"Ctrl-B", "\x02", extendedKey(kScanPgUp)},
      {"Enter", "\r", extendedKey(kScanDown)},
      {"j", "j", extendedKey(kScanDown)},
      {"Ctrl-N", "\x0e", extendedKey(kScanDown)},
      {"Ctrl-E", "\x05", extendedKey(kScanDown)},
      {"k", "k", extendedKey(kScanUp)},
      {"Ctrl-Y", "\x19", extendedKey(kScanUp)},
      {"Ctrl-K", "\x0b", extendedKey(kScanUp)},
      {"n", "n", extendedKey(kScanF3)},
      {"N", "N", extendedKey(kScanF9)},
      {"h", "h", extendedKey(kScanF1)},
      {"?", "?", extendedKey(kScanF1)},
      {"g: the line prompt", "g7\r", "#7\r"},
      {"G: the line prompt", "G7\r", "#7\r"},
      {"Ctrl-F: the page eject", "\x06", "\x10"},
  };
  for (const auto& state : states) {
    SCOPED_TRACE(state.name);
    const Outcome before = outcomeOf(state.before, "");
    for (const auto& p : pairs) {
      SCOPED_TRACE(p.name);
      EXPECT_EQ(outcomeOf(state.before, p.keys), outcomeOf(state.before, p.twin));
    }
    // The page eject prints a form feed and moves nothing.
    const Outcome eject = outcomeOf(state.before, "\x06");
    EXPECT_EQ(eject.top, before.top);
    EXPECT_EQ(eject.printed, before.printed + "\x0c\r\n");
  }
}

TEST_F(CommandLoopTest, EndShowsTheLastLinesAndBlankRowsBelow) {
  load(numberedLines(100));
  terminal.ext(kScanEnd);
  run();
  EXPECT_EQ(row(2), "line 80");
  EXPECT_EQ(row(22), "line 100");
  EXPECT_EQ(row(23), "");
  EXPECT_EQ(row(25).substr(47, 16), "Line    80:  100");
}

TEST_F(CommandLoopTest, RefusedCommandsAreQuietOthersRedraw) {
  load(numberedLines(100));
  terminal.ext(kScanUp);
  run();
  int afterUp = terminal.presents;
  terminal.ext(kScanHome);
  run();
  EXPECT_GT(terminal.presents, afterUp);
  EXPECT_EQ(terminal.beeps, 0);
  terminal.key("z");
  run();
  EXPECT_EQ(terminal.beeps, 1);
}

// The longest line is 200, so the furthest left column is 200 - 79 = 121, and each movement to the
// right must stop exactly there.
TEST_F(CommandLoopTest, HorizontalMovementFollowsTheLongestLine) {
  load({std::string(200, 'w'), "short"});
  const struct {
    const char* name;
    int start;
    std::string key;
    int left;
  } cases[] = {
      {"Right stops at 121", 121, extendedKey(kScanRight), 121},
      {"Right moves below 121", 120, extendedKey(kScanRight), 121},
      {"Tab from 118 goes to 121", 118, "\t", 121},
      {"Tab from 1 moves 8", 1, "\t", 9},
      {"Ctrl-Right goes to 121", 1, extendedKey(kScanCtrlRight), 121},
      {"Ctrl-Left", 50, extendedKey(kScanCtrlLeft), 1},
      {"Shift-Tab below 9 goes to 1", 5, extendedKey(kScanShiftTab), 1},
      {"Shift-Tab moves 8 left", 20, extendedKey(kScanShiftTab), 12},
      {"Left at 1 is refused", 1, extendedKey(kScanLeft), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.leftColumn = static_cast<std::int16_t>(c.start);
    terminal.key(c.key);
    run();
    EXPECT_EQ(view.leftColumn, c.left);
  }
}

// At 79 columns longest - 79 is 0, so Ctrl-Right and Tab both depend on the clamp to 1, and Right
// fails its own limit check.
TEST_F(CommandLoopTest, NarrowDocumentsNeverScrollSideways) {
  load({std::string(79, 'n')});
  for (int scan : {kScanRight, kScanCtrlRight}) terminal.ext(scan);
  terminal.key("\t");
  run();
  EXPECT_EQ(view.leftColumn, 1);
}

// Separates the two ways of handling a number out of range: + and - are cut to the first or last
// line, while a direct line number outside 1 to 100 leaves the top at 10. A letter reads as 0 and
// so is ignored as well.
TEST_F(CommandLoopTest, LineNumberPrompt) {
  load(numberedLines(100));
  const struct {
    const char* name;
    int start;
    std::string keys;
    int top;
  } cases[] = {
      {"plus", 10, "+5\r", 15},         {"minus below 1", 10, "-50\r", 1},  {"goto half to even", 10, "G2.5\r", 2},
      {"goto 3.5", 10, "g3.5\r", 4},    {"goto 0", 10, "#0\r", 10},        {"goto a letter", 10, "Gx\r", 10},
      {"goto past the end", 10, "G101\r", 10}, {"plus past the end", 90, "+50\r", 100},
      {"Esc cancels", 10, "G5\x1b", 10}, {"huge entry", 10, "G99999999999\r", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.topLine = static_cast<std::int16_t>(c.start);
    terminal.text(c.keys);
    run();
    EXPECT_EQ(view.topLine, c.top);
  }
}

// A terminal's late reply (a colour report, a status string) typed into the
// view or into a prompt: decoded as the terminal backend decodes it, it
// beeps at nothing, opens nothing and types nothing.
TEST_F(CommandLoopTest, TerminalStringsAreNoKeysInTheViewOrInPrompts) {
  load(numberedLines(100));
  auto reply = [&](std::string_view bytes) {
    for (const auto& d : decodeKeyBytes(bytes))
      if (d.kind == DecodedInput::Kind::Key) terminal.key(d.key);
  };
  for (std::string_view bytes : {"\x1b]11;rgb:0000/0000/0000\x1b\\", "\x1b]0;a title\x07", "\x1bP1$r0m\x1b\\",
                                 "\x1b_Gi=1;OK\x1b\\", "\x1b^private\x1b\\"}) {
    SCOPED_TRACE(bytes.substr(1));
    view.topLine = 10;
    reply(bytes);
    run();
    EXPECT_EQ(view.topLine, 10);
    EXPECT_EQ(row(2), "line 10");
    terminal.text("G2");
    reply(bytes);
    terminal.text("5\r");
    run();
    EXPECT_EQ(view.topLine, 25);
    terminal.text("/line 7");
    reply(bytes);
    terminal.text("7\r");
    run();
    EXPECT_EQ(viewer.search.searchText, "line 77");
    EXPECT_EQ(view.topLine, 74);
  }
  EXPECT_EQ(terminal.beeps, 0);
}

TEST_F(CommandLoopTest, PromptIsShownOnTheFirstTextRow) {
  load(numberedLines(30));
  // No carriage return and no run(): its Esc would cancel the prompt before the row could be
  // examined.
  terminal.text("G7");
  redrawScreen(viewer);
  EXPECT_THROW(runCommandLoop(viewer), std::runtime_error);  // the script ends while the prompt waits
  // The blank after the 7 shows that the row was cleared of the document's text before the prompt
  // was printed.
  EXPECT_EQ(terminal.rowText(2).substr(0, 19), "Goto which line? 7 ");
}

// The point of each label sits on the column it names: in 1.0 it is at index 9, which is column
// 10. With the left column at 95, the point of 10.0 is at index 5, which is column 100.
TEST_F(CommandLoopTest, RulerTogglesAndFollowsTheLeftColumn) {
  load({std::string(300, 'r')});
  terminal.ext(kScanAltR);
  run();
  std::string r1 = terminal.rowText(1);
  EXPECT_EQ(static_cast<unsigned char>(r1[4]), 216);
  EXPECT_EQ(r1.substr(8, 3), "1.0");
  view.leftColumn = 95;
  // Left and then Right come back to 95, so the ruler examined is one drawn by commands.
  terminal.ext(kScanLeft).ext(kScanRight);
  run();
  r1 = terminal.rowText(1);
  EXPECT_EQ(static_cast<unsigned char>(r1[0]), 216);
  EXPECT_EQ(r1.substr(3, 4), "10.0");
  terminal.ext(kScanAltR);
  run();
  EXPECT_EQ(terminal.rowText(1).substr(0, 8), "== Press");
}

TEST_F(CommandLoopTest, ScreenSizeToggleKeepsTheView) {
  load(numberedLines(200));
  terminal.setSize(50, 80);
  view.topLine = 30;
  terminal.ext(kScanAltE);
  run();
  EXPECT_EQ(view.pageLines, 45);
  EXPECT_EQ(terminal.lastFrameRows(), 50);
  EXPECT_EQ(row(49), "line 77");
  terminal.ext(kScanPgDn);
  run();
  EXPECT_EQ(view.topLine, 75);
  terminal.ext(kScanAltE).ext(kScanAltE).ext(kScanAltE);
  run();
  EXPECT_EQ(view.pageLines, 20);
  EXPECT_EQ(terminal.lastFrameRows(), 25);
  EXPECT_EQ(view.topLine, 75);
}

TEST_F(CommandLoopTest, KeysAlreadyWaitingAreNotPresentedOneByOne) {
  load(numberedLines(100));
  terminal.ext(kScanDown).ext(kScanDown).ext(kScanDown).ext(kScanDown).ext(kScanDown).pause(0.5).ext(kScanDown);
  run();
  // The first screen, the screen after the five waiting keys, the one after
  // the last key; the exit restoration presents nothing here.
  EXPECT_EQ(terminal.presents, 3);
  EXPECT_EQ(view.topLine, 7);
  EXPECT_EQ(terminal.rowText(2).substr(0, 7), "line 7 ");
}

// The terminal keeps its default size here, which has too few rows for the larger screen, so Alt-E
// leaves the page at 20.
TEST_F(CommandLoopTest, ScreenSizeStaysOnASmallTerminal) {
  load(numberedLines(200));
  terminal.ext(kScanAltE);
  run();
  EXPECT_EQ(view.pageLines, 20);
}

// On a terminal with fewer rows than the screen, the status line takes the
// terminal's last row and the text rows below it are not seen: PgDn, PgUp,
// End, Alt-B and the copy of the screen's lines work on the rows the user
// sees, so paging shows every line. At full height nothing changes.
TEST_F(CommandLoopTest, ShortTerminalPagesThroughEveryLine) {
  const struct {
    const char* name;
    int terminalRows;
    int pageLines;
    int visible;  // text rows the user sees
  } cases[] = {
      {"15 rows", 15, 20, 13},
      {"20 rows", 20, 20, 18},
      {"24 rows", 24, 20, 22},
      {"25 rows: full height", 25, 20, 23},
      {"50-row mode on 30 rows", 30, 45, 28},
      {"50-row mode at full height", 50, 45, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(numberedLines(100), "\n");
    terminal.setSize(c.terminalRows, 80);
    view.pageLines = static_cast<std::int16_t>(c.pageLines);
    // The screen has five rows more than the page: 25 for 20 and 50 for 45.
    viewer.console.setScreenRows(c.pageLines + 5);
    // At full height this equals the page, 23 - 3 = 20; on 15 rows it is 13 - 3 = 10.
    const int step = c.visible - 3;
    // Paging down from line 1 until PgDn is refused: each page moves by the
    // rows seen less 3, and every line is on a seen row once.
    view.topLine = 1;
    redrawScreen(viewer);
    // One entry more than there are lines, so that the line number is the index; entry 0 stays
    // unused.
    std::vector<bool> seen(101, false);
    for (int pages = 0;; ++pages) {
      // Ends the test if PgDn is never refused, which would otherwise loop for ever.
      ASSERT_LT(pages, 100);
      for (int r = 2; r <= c.visible + 1; ++r) {
        std::string text = row(r);
        // Skips the five characters of "line " to read the number; rows past the document's end
        // are empty and have none.
        if (!text.empty()) seen[std::stoi(text.substr(5))] = true;
      }
      const int top = view.topLine;
      // Called without the loop, so each page can be examined before the next key.
      runCommand(viewer, -kScanPgDn);
      if (view.topLine == top) break;
      EXPECT_EQ(view.topLine, top + step);
    }
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), 100);
    // End keeps two blank rows below the last line; PgUp goes back a page.
    runCommand(viewer, -kScanEnd);
    EXPECT_EQ(view.topLine, 100 - step);
    EXPECT_EQ(row(c.visible - 1), "line 100");
    runCommand(viewer, -kScanPgUp);
    EXPECT_EQ(view.topLine, 100 - 2 * step);
    // Alt-B marks the last line seen.
    view.topLine = 10;
    viewer.marks = {};
    runCommand(viewer, -kScanAltB);
    // For 15 rows this is 10 + 13 - 1 = 22, the line on the last text row in sight.
    EXPECT_EQ(viewer.marks.markBottom, 10 + c.visible - 1);
    // The screen's lines: 23 from the top line at the most, never a line not seen.
    view.topLine = 5;
    // Removes the previous case's copy, so the file found below must come from this one.
    fs.files.erase("/out.txt");
    // The dialog reads its answers from the script, so they have to be queued before the command
    // runs.
    terminal.text("s").text("out.txt").key("\r");
    runCommand(viewer, -kScanAltD);
    std::string expected;
    for (int i = 5; i < 5 + std::min(c.visible, 23); ++i) expected += "line " + std::to_string(i) + "\n";
    // Must stop the test on failure, because the next line dereferences the entry.
    ASSERT_TRUE(fs.files.count("/out.txt"));
    EXPECT_EQ(*fs.files["/out.txt"], expected);
  }
}

// Both shell keys beep when access is off. With it on, the terminal is suspended and resumed once,
// and the document comes back at the same line.
TEST_F(CommandLoopTest, ShellIsRefusedWithoutDosAccess) {
  load(numberedLines(10));
  viewer.settings.dosAccess = false;
  terminal.ext(kScanAltG).ext(kScanAltJ);
  run();
  EXPECT_EQ(terminal.beeps, 2);
  EXPECT_EQ(system.shellsRun, 0);
  viewer.settings.dosAccess = true;
  view.topLine = 4;
  terminal.ext(kScanAltG);
  run();
  EXPECT_EQ(system.shellsRun, 1);
  EXPECT_EQ(terminal.suspends, 1);
  EXPECT_EQ(terminal.resumes, 1);
  EXPECT_EQ(view.topLine, 4);
  EXPECT_EQ(row(2), "line 4");
}

// The sixty x's make the message longer than the 80-column row. Its start and its last 27
// characters survive, with three dots in place of the middle, so the reason stays readable.
TEST_F(CommandLoopTest, ShellThatCannotStartKeepsItsCauseOnTheStatusRow) {
  load(numberedLines(10));
  system.shellFailure = "cannot start the command interpreter /opt/" + std::string(60, 'x') +
                        "/bin/zsh: No such file or directory";
  terminal.ext(kScanAltG);
  run();
  EXPECT_EQ(terminal.beeps, 1);
  const std::string status = terminal.rowText(25);
  EXPECT_EQ(status.substr(0, 30), "Cannot run the command shell: ");
  EXPECT_EQ(status.substr(80 - 30), "...: No such file or directory");
  // A message that fits is not shortened, only padded: 12 characters and 68 blanks make 80.
  EXPECT_EQ(fitRow("short: cause"), "short: cause" + std::string(68, ' '));
}

TEST_F(CommandLoopTest, FreeMemoryReportEndsOnAKeyThatDoesNotAct) {
  load(numberedLines(100));
  terminal.ext(kScanAltF1).pause(0).ext(kScanDown);
  run();
  EXPECT_EQ(view.topLine, 1);
  EXPECT_EQ(row(2), "line 1");
}

// Both counts are needed: the loop polls the mouse only when the viewer's own count is above 0.
struct MouseTest : CommandLoopTest {
  void SetUp() override {
    terminal.mouseButtons = 2;
    viewer.run.mouseButtons = 2;
  }
  // The 0.2 seconds after the release exceed the 0.15 second repeat interval, which keeps
  // successive clicks apart.
  void click(int row, int column) { terminal.mousePress(row, column).mouseRelease(row, column).pause(0.2); }
};

// Only columns on a button act: 52 pages from 1 to 21 and 77 steps to 2. An expected top of 1
// means that the click moved nothing.
TEST_F(MouseTest, ButtonsActAsTheirKeys) {
  load(numberedLines(100));
  const struct {
    const char* name;
    int column;
    int top;
  } cases[] = {
      {"PgDn", 52, 21}, {"the == at the start", 3, 1}, {"between two buttons", 13, 1},
      {"Down arrow", 77, 2}, {"between two arrows", 72, 1}, {"the blank right of F3 acts as F3", 69, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.topLine = 1;
    click(1, c.column);
    run();
    EXPECT_EQ(view.topLine, c.top);
  }
}

TEST_F(MouseTest, TextRowsDoNothingAndARightClickLeaves) {
  load(numberedLines(100));
  click(5, 10);
  // The third argument makes this a right press. No Esc is queued, so the loop can return only
  // because of it.
  terminal.mousePress(9, 9, true);
  redrawScreen(viewer);
  EXPECT_EQ(runCommandLoop(viewer), 0);
  EXPECT_EQ(view.topLine, 1);
}

// One second holds six whole intervals of 0.15, so the press and its repeats make about seven
// pages, 1 + 20 * 7 = 141. The bounds allow one page either way.
TEST_F(MouseTest, HeldButtonRepeatsEveryFifteenHundredths) {
  load(numberedLines(1000));
  terminal.mousePress(1, 52).pause(1.0).mouseRelease(1, 52).pause(0.5);
  run();
  // The press, then one step per 0.15 s for the second it was held.
  EXPECT_GE(view.topLine, 1 + 20 * 6);
  EXPECT_LE(view.topLine, 1 + 20 * 8);
}

TEST_F(MouseTest, ClickThatEndsAWaitingScreenIsUsedUp) {
  const struct {
    const char* name;
    int screenKey;
    int column;
  } cases[] = {
      {"help, on [Esc]", kScanF1, 16},
      {"help, on [PgDn]", kScanF1, 52},
      {"memory report, on [Esc]", kScanAltF1, 16},
      {"memory report, on [PgDn]", kScanAltF1, 52},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(numberedLines(1000));
    view.topLine = 1;
    // Held well past the repeat interval before its release comes.
    terminal.ext(c.screenKey).pause(0).mousePress(1, c.column).pause(0.5).mouseRelease(1, c.column).ext(kScanDown);
    run();
    // A click on [Esc] that reached the loop would end it early, leaving Down unread in the
    // script.
    EXPECT_TRUE(terminal.scriptEmpty()) << "the click ended the viewer";
    // Only Down may move the view; a click on [PgDn] that got through would add at least a page.
    EXPECT_EQ(view.topLine, 2);
    // Empties what a failed case left behind, so that it cannot disturb the next one.
    while (!terminal.scriptEmpty()) {
      terminal.waitForInput(10000);
      terminal.pollKey();
    }
  }
}

// Presses made while nothing reads the mouse (the ruler shown, a prompt or
// the copy dialog open) are dropped then: none of them acts once the mouse
// is read again.
TEST_F(MouseTest, PressesMadeWhileNothingReadsTheMouseAreDropped) {
  const struct {
    const char* name;
    bool ruler;
    std::vector<std::string> before, after;  // key strings around the press
    bool right;
    int top;
  } cases[] = {
      {"a click on [PgDn] with the ruler shown, then Alt-R", true, {}, {extendedKey(kScanAltR)}, false, 1},
      {"a right click in the search prompt, then Enter", false, {"/", "l", "i", "n", "e", " ", "7"}, {"\r"}, true, 4},
      {"a click on [PgDn] in the line prompt", false, {"G", "5"}, {"\r"}, false, 5},
      {"a right click at the copy dialog's question, then Esc twice", false, {extendedKey(kScanAltD)}, {"\x1b", "\x1b"}, true, 1},
      {"a click on [PgDn] at the copy dialog's name", false, {extendedKey(kScanAltD), "f"}, {"\x1b"}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(numberedLines(100));
    view.topLine = 1;
    view.rulerOn = c.ruler ? 1 : 0;
    for (const auto& k : c.before) terminal.key(k);
    terminal.pause(0.2).mousePress(1, 52, c.right).mouseRelease(1, 52, c.right).pause(0.2);
    for (const auto& k : c.after) terminal.key(k);
    run();
    EXPECT_TRUE(terminal.scriptEmpty()) << "the press ended the viewer";
    EXPECT_EQ(view.rulerOn, 0);
    EXPECT_EQ(view.topLine, c.top);
    while (!terminal.scriptEmpty()) {
      terminal.waitForInput(10000);
      terminal.pollKey();
    }
  }
}
}  // namespace
}  // namespace dolv
