/*
 * Drives a Console over a fake terminal and checks the cell model, the cursor and the plain output
 * it leaves behind. Most tests write through the console and read cells back with readCell, or a
 * whole row at once with row(). Keys are queued on the terminal before the call that takes them,
 * since readLine, pollKey and pause draw on that script. Attribute packing and ScreenDamage are
 * checked on their own, with no console.
 */
#include "screen/console.h"

#include <gtest/gtest.h>

#include "platform/fake_terminal.h"
#include "platform/keys.h"
#include "text/cp437.h"

namespace dolv {
namespace {

// Members are built in declaration order: the terminal needs the system and the console needs
// both, so reordering them would hand out references to objects not yet built.
struct ConsoleTest : ::testing::Test {
  FakeSystem system;
  FakeTerminal terminal{system};
  Console console{terminal, system};

  // Maps each cell back to its code page 437 byte, so a control byte shown as a glyph compares
  // equal to that byte in an expected string. The result is 80 bytes long, which is why expected
  // rows go through padded().
  std::string row(int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(unicodeToCp437(console.readCell(r, c).character));
    return text;
  }
  static std::string padded(std::string s) {
    s.resize(80, ' ');
    return s;
  }
};

TEST(Attribute, MakeAndSplit) {
  EXPECT_EQ(makeAttribute(15, 1), 31);
  EXPECT_EQ(makeAttribute(14, 3), 62);
  // Below 16 the foreground is added to 16 times the background: 15 + 16 = 31. Foreground 20 is 16
  // + 4: the 4 stays in the low bits and the 16 becomes 128, giving 132.
  EXPECT_EQ(makeAttribute(20, 0), 132);
  EXPECT_EQ(splitAttribute(132), (Colours{20, 0}));
  EXPECT_EQ(splitAttribute(31), (Colours{15, 1}));
}

TEST_F(ConsoleTest, WriteCellsRunsOnIntoTheNextRowAndNeverLeavesTheScreen) {
  console.writeCells("abc", 5, 79, 31, false);
  EXPECT_EQ(console.readCell(5, 79).character, 'a');
  EXPECT_EQ(console.readCell(5, 80).character, 'b');
  EXPECT_EQ(console.readCell(6, 1), (Cell{'c', 31}));
  console.writeCells("", 1, 1, 31, false);
  EXPECT_EQ(console.readCell(1, 1), Cell{});
  console.writeCells("xyz", 25, 79, 31, false);  // the third byte would lie past the screen
  EXPECT_EQ(console.readCell(25, 80).character, 'y');
  // Three writes have gone by and the cursor is still at its start: writeCells takes its own
  // position and does not move it.
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleTest, ACellRunStaysInItsRowAndSplitsNoWideCharacter) {
  Cell wide{0x65E5, 31};
  wide.width = 2;
  Cell half{0, 31};
  half.width = 0;
  console.writeCell(3, 2, wide);  // over columns 2 and 3; the run's first cell cuts it
  const Cell run[] = {Cell{'a', 31}, wide, half, Cell{'b', 31}, wide, half};
  console.writeCellRun(3, 3, run);
  // The left half that lost its partner becomes a space but keeps its attribute, so the background
  // shows no gap.
  EXPECT_EQ(console.readCell(3, 2), (Cell{' ', 31}));
  EXPECT_EQ(console.readCell(3, 4), wide);
  EXPECT_EQ(console.readCell(3, 5), half);
  // From column 76: 'a' at 76, the wide pair at 77 and 78, 'b' at 79. The next pair would need 80
  // and 81, so column 80 gets a space and row 5 stays untouched.
  console.writeCellRun(4, 76, run);  // the second wide character has no room for its right half
  EXPECT_EQ(console.readCell(4, 79), (Cell{'b', 31}));
  EXPECT_EQ(console.readCell(4, 80), (Cell{' ', 31}));
  EXPECT_EQ(console.readCell(5, 1), Cell{});
}

TEST_F(ConsoleTest, ClearScreenKeepsTheLastRow) {
  console.writeCells(std::string(80, 'S'), 25, 1, 31, false);
  console.setColours(15, 1);
  console.clearScreen();
  EXPECT_EQ(row(25), std::string(80, 'S'));
  EXPECT_EQ(console.readCell(24, 80), (Cell{' ', 31}));
  EXPECT_EQ(console.cursorRow(), 1);
}

TEST_F(ConsoleTest, ClearToEndOfRowUsesTheAttributeUnderTheCursor) {
  console.writeCells("abcdef", 3, 1, 31, false);
  // Colours 14 on 3 would give attribute 62. The blanks must come out as 31, taken from the cell
  // at (3, 1), so the cursor has to be placed there before the clear.
  console.setColours(14, 3);
  console.moveCursor(3, 1);
  console.clearToEndOfRow();
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(console.readCell(3, c), (Cell{' ', 31}));
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleTest, EightyCharactersOnTheLastRowScrollNothing) {
  console.writeCells("top", 1, 1, 7, false);
  console.moveCursor(25, 1);
  // The 80th character only leaves a wrap pending; the move to a new row, and with it the scroll,
  // waits for a further character.
  console.printText(std::string(80, 'z'), false);
  EXPECT_EQ(row(1), padded("top"));
  EXPECT_EQ(row(25), std::string(80, 'z'));
}

TEST_F(ConsoleTest, LineBreakOnTheLastRowScrollsTheAreaAboveIt) {
  console.writeCells("first", 1, 1, 7, false);
  console.writeCells("second", 2, 1, 7, false);
  console.writeCells("status", 25, 1, 7, false);
  console.moveCursor(25, 1);
  // Rows 1 to 24 move up by one: "first" is lost, row 24 comes in blank and row 25 keeps its text.
  // The cursor ends on row 24, inside the scrolled area.
  console.printText("", true);
  EXPECT_EQ(row(1), padded("second"));
  EXPECT_EQ(row(24), padded(""));
  EXPECT_EQ(row(25), padded("status"));
  EXPECT_EQ(console.cursorRow(), 24);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(ConsoleTest, AFullRowWithALineBreakIsOneLine) {
  // The line break uses up the wrap left pending by the 80th character, so "b" lands on row 2 and
  // not on row 3.
  console.printText(std::string(80, 'a'), true);
  console.printText("b", false);
  EXPECT_EQ(row(2), padded("b"));
  console.printText(std::string(79, 'c'), false);
  console.printText("de", false);  // the row fills, then wraps on the next character
  EXPECT_EQ(row(3), padded("de"));
}

TEST_F(ConsoleTest, ControlCharacters) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x1c"
  // followed by c would read as one escape. In the "right, left" case the cursor goes from 3 to 5,
  // prints c, steps back from 6 to 4 and prints d, ending at 5.
  const struct {
    const char* name;
    std::string text;
    int row, column;
    std::string row1;
  } cases[] = {
      {"tab to column 9", "ab\tc", 1, 10, padded("ab      c")},
      {"tab at a stop moves a whole stop", "12345678\tx", 1, 18, padded("12345678        x")},
      {"bell writes nothing", "a\ab", 1, 3, padded("ab")},
      {"line feed", "a\nb", 2, 2, padded("a")},
      {"return", "a\rb", 2, 2, padded("a")},
      {"home", "abc\x0b" "X", 1, 2, padded("Xbc")},
      {"right, left", "ab\x1c\x1c" "c\x1d\x1d" "d", 1, 5, padded("ab dc")},
      {"up stops at row 1", "\x1e\x1e" "a", 1, 2, padded("a")},
      {"backspace and escape are glyphs", "\x08\x1b", 1, 3, padded("\x08\x1b")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one console, so colours, cells and cursor are reset before each one.
    console.setColours(7, 0);
    console.clearScreen();
    console.printText(c.text, false);
    EXPECT_EQ(console.cursorRow(), c.row);
    EXPECT_EQ(console.cursorColumn(), c.column);
    EXPECT_EQ(row(1), c.row1);
  }
}

TEST_F(ConsoleTest, TextFromOutsideIsGlyphsOnly) {
  // A CR LF script's CR, a tab, a form feed, a bell, cursor moves: each one cell.
  const std::string outside = "a\rb\nc\td\fe\af\x0b\x1c\x1d\x1e\x1f";
  // "top" is a marker: a form feed, line feed or scroll that took effect would erase or move it.
  console.moveCursor(3, 1);
  console.printText("top", false);
  console.moveCursor(25, 1);
  // Two backslashes and the 20 spaces between them make a field of 22 cells. The text has 16
  // bytes, so 6 blanks follow it.
  console.printFormatted("==\\" + std::string(20, ' ') + "\\==", {outside});
  EXPECT_EQ(row(25), padded("==" + outside + std::string(22 - outside.size(), ' ') + "=="));
  console.moveCursor(5, 1);
  console.printGlyphs(outside, true);
  EXPECT_EQ(row(5), padded(outside));
  EXPECT_EQ(console.cursorRow(), 6);
  EXPECT_EQ(row(3), padded("top"));
  EXPECT_EQ(terminal.beeps, 0);
  // Plain mode: the line is one line, its CR and LF shown in caret form.
  EXPECT_EQ(terminal.plainOutput.substr(terminal.plainOutput.find("==")),
            "==a^Mb^Jc\td\fe\af\x0b\x1c\x1d\x1e\x1f" + std::string(22 - outside.size(), ' ') +
                "==" + "a^Mb^Jc\td\fe\af\x0b\x1c\x1d\x1e\x1f\n");
}

TEST_F(ConsoleTest, FormFeedClearsAndDownStopsAboveTheLastRow) {
  console.printText("junk\x0c", false);
  EXPECT_EQ(row(1), padded(""));
  for (int i = 0; i < 30; ++i) console.printText("\x1f", false);
  EXPECT_EQ(console.cursorRow(), 24);
}

TEST_F(ConsoleTest, PrintNumber) {
  console.printNumber(1234, false);
  console.printNumber(-5, false);
  console.printNumber(INT64_MIN, false);
  // A number is followed by a space, and one that is not negative also has a space in front.
  // INT64_MIN has no positive counterpart in 64 bits, so printing it by negating first would fail.
  EXPECT_EQ(row(1).substr(0, 33), " 1234 -5 -9223372036854775808    ");
}

TEST_F(ConsoleTest, PrintFormattedFillsFieldsAndNeverLeavesItsRow) {
  console.moveCursor(25, 1);
  console.printFormatted("==\\      \\ Line #####:##### Col ####:####===",
                         {std::string("A long title"), std::int64_t{1}, std::int64_t{10}, std::int64_t{1},
                          std::int64_t{79}});
  EXPECT_EQ(row(25), padded("==A long t Line     1:   10 Col    1:  79==="));

  // A value too wide for its field is shown whole; the row is cut at column 80.
  console.clearScreen();
  console.moveCursor(25, 1);
  // The text field ends at column 64, " Col " at 69, the first number at 73 and the colon at 74.
  // The six digits then fill 75 to 80, and the closing "===" is dropped.
  std::string wide = "==\\" + std::string(60, ' ') + "\\ Col ####:####===";
  console.printFormatted(wide, {std::string("t"), std::int64_t{1}, std::int64_t{123456}});
  EXPECT_EQ(row(25), padded("==t" + std::string(61, ' ') + " Col    1:123456"));
  EXPECT_EQ(row(24), padded(""));
  EXPECT_EQ(row(1), padded(""));
}

TEST_F(ConsoleTest, ReadLineEditsAndEnds) {
  terminal.text("abx").key("\x08").text("c\r");
  console.moveCursor(2, 1);
  console.printText("Q? ", false);
  EXPECT_EQ(console.readLine(), "abc");
  EXPECT_EQ(row(2), padded("Q? abc"));

  // Esc discards what was typed and returns the escape character alone, so callers can tell it
  // from an empty answer.
  terminal.text("zz").key("\x1b");
  EXPECT_EQ(console.readLine(), "\x1b");
  terminal.ext(kScanUp).text("\r");  // extended keys do not enter the line
  EXPECT_EQ(console.readLine(), "");
}

// The characters of a row as UTF-8, a wide one once, blanks at the end left out.
std::string characters(const Console& console, int r) {
  std::string text;
  for (int c = 1; c <= console.columns(); ++c) {
    const Cell cell = console.readCell(r, c);
    if (cell.width != 0) appendUtf8(text, cell.character);
  }
  // On a blank row the search returns npos, and npos + 1 wraps to 0, giving an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(ConsoleTest, ReadLineTakesCharactersOutsideAscii) {
  terminal.text("Gda\u0144sk \u65e5\u672c").key("\x08").text("\u00e9\r");
  console.moveCursor(2, 1);
  console.printText("Q? ", false);
  EXPECT_EQ(console.readLine(), "Gda\u0144sk \u65e5\u00e9");
  EXPECT_EQ(characters(console, 2), "Q? Gda\u0144sk \u65e5\u00e9");
  // The prompt takes columns 1 to 3, the name 4 to 9 and the space 10, so the wide character
  // covers 11 and 12 and the next one stands at 13.
  EXPECT_EQ(console.readCell(2, 11).width, 2);
  EXPECT_EQ(console.readCell(2, 13).character, 0xE9u);

  // A wide character with no room left on the row starts the next one, and
  // Backspace takes it back whole.
  console.moveCursor(2, 1);
  console.printText(std::string(79, '.'), false);
  // The wide character counts as three cells: the blank left at column 80 and its two halves on
  // row 3. The second Backspace therefore returns to column 80 of row 2, where "y" goes.
  terminal.text("\u65e5x").key("\x08").key("\x08").text("y\r");
  EXPECT_EQ(console.readLine(), "y");
  EXPECT_EQ(characters(console, 2), std::string(79, '.') + "y");
  EXPECT_EQ(characters(console, 3), "");
}

TEST_F(ConsoleTest, PlainModeWritesLinesAndClearsNothing) {
  console.printText("Hello", true);
  console.printText("\x0cWorld\x01", false);
  // The form feed leaves no trace here, while the other control byte passes through unchanged.
  EXPECT_EQ(terminal.plainOutput, "Hello\nWorld\x01");
  EXPECT_EQ(terminal.presents, 0);
}

TEST_F(ConsoleTest, PresentsOnlyInFullScreenAndOnlyWhenChanged) {
  ASSERT_TRUE(console.enterFullScreen().ok());
  terminal.text("a").pause(0).text("b");
  console.writeCells("x", 1, 1, 7, false);
  console.pollKey();  // "a" waits: nothing is presented
  EXPECT_EQ(terminal.presents, 0);
  console.pollKey();  // the input is drained: the model goes out
  EXPECT_EQ(terminal.presents, 1);
  EXPECT_EQ(terminal.rowText(1)[0], 'x');
  console.waitForInput(-1);
  console.pollKey();
  EXPECT_EQ(terminal.presents, 1);  // nothing changed
}

TEST_F(ConsoleTest, PauseEndsOnAKeyOrWhenTheTimeIsUp) {
  // Time is read from the fake system's clock, which the pause itself must advance.
  double start = system.clock;
  console.pause(5);
  EXPECT_NEAR(system.clock - start, 5.0, 0.01);
  terminal.pause(1).text("k");
  start = system.clock;
  console.pause(5);
  EXPECT_NEAR(system.clock - start, 1.0, 0.01);
  EXPECT_TRUE(terminal.scriptEmpty());
}

TEST_F(ConsoleTest, ScreenRowsFollowTheTerminal) {
  EXPECT_FALSE(console.egaPresent());
  // The adapter answers follow the terminal's current height: 43 rows count as EGA only, 60 rows
  // as VGA.
  terminal.setSize(43, 80);
  EXPECT_TRUE(console.egaPresent());
  EXPECT_FALSE(console.vgaPresent());
  terminal.setSize(60, 100);
  EXPECT_TRUE(console.vgaPresent());
  console.setScreenRows(50);
  EXPECT_EQ(console.rows(), 50);
  console.moveCursor(50, 1);
  console.printText(std::string(80, 'q'), false);
  EXPECT_EQ(console.readCell(50, 80).character, 'q');
}

// The damage record of a model of any rows: rows noted and moved far past
// 64, and a row past the terminal stack's maximum makes it say nothing.
TEST(ScreenDamage, HoldsAnyRowsUpToTheMaximum) {
  ScreenDamage d;
  d.restart();
  d.noteRows(900, 901);
  d.noteScroll(100, 999, 3);  // rows 900 and 901 move to 897 and 898, 997 to 999 come in
  EXPECT_TRUE(d.known);
  for (int r : {897, 898, 997, 998, 999}) EXPECT_TRUE(d.rowChanged(r)) << r;
  // Marks travel with their rows, so 900 and 901 are clear again. A row that only moved, such as
  // 100, is not reported as changed; 99 and 1000 lie outside the scroll.
  for (int r : {99, 100, 899, 900, 901, 996, 1000}) EXPECT_FALSE(d.rowChanged(r)) << r;
  d.restart();
  EXPECT_FALSE(d.rowChanged(997));
  // The maximum itself is already out of range, and one such end makes the whole record unknown,
  // row 5 included.
  d.noteRows(5, kMaxTerminalRows);
  EXPECT_FALSE(d.known);
}

}  // namespace
}  // namespace dolv
