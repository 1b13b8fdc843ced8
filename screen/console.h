// The console: an 80 x R screen of character cells (R = 25, 43 or 50) with a
// cursor and current colours, written two ways that share the same cells:
// direct cell writes with an explicit attribute (the document text, row 1,
// highlights) and printing at the cursor in the current colours (status line,
// prompts, messages). The model is the truth; the terminal sees it only when
// the program is about to wait for input, so a redraw costs one present.
//
// Before full-screen mode the console is in plain mode: printing also goes
// out as plain lines (so start-up messages and the usage screen stay readable
// after the program ends) and clearing the screen shows nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/system.h"
#include "platform/terminal.h"

namespace dolv {

struct Colours {
  int foreground = 7;  // 0-31; 16-31 are 0-15 blinking
  int background = 0;  // 0-7
  bool operator==(const Colours&) const = default;
};

// (foreground AND 15) OR (background AND 15) << 4, OR 128 when foreground has 16.
std::uint8_t makeAttribute(int foreground, int background);
// Foreground = low four bits, plus 16 when bit 7 is set; background = bits 4-6.
Colours splitAttribute(std::uint8_t attribute);

// A value for printFormatted: text for a text field, a number for a number
// field. Text is viewed, not copied: it lives until the print returns.
using FormatValue = std::variant<std::string_view, std::int64_t>;

class Console {
 public:
  Console(Terminal& terminal, System& system);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Terminal& terminal() { return terminal_; }
  System& system() { return system_; }

  // Plain mode until enterFullScreen succeeds; leaveFullScreen goes back.
  Result<void> enterFullScreen();
  void leaveFullScreen();

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // Direct cell writes: byte i of `cp437` (a code page 437 glyph) goes to
  // cell (row-1)*C + (column-1) + i, running on into the next row; nothing is
  // written outside the screen. The cursor does not move. `waitForRetrace`
  // has no effect on a terminal.
  void writeCells(std::string_view cp437, int row, int column, std::uint8_t attribute, bool waitForRetrace);
  // One cell; a wide one (width 2) writes its right half into the next
  // cell too, and is written as a blank where no cell is left for that half.
  // A wide character partly overwritten leaves a blank in its other half.
  void writeCell(int row, int column, const Cell& cell);
  // A run of cells from (row, column) on, as a row's layout gives them: a
  // wide cell is followed by its right half (character 0, width 0). Cells
  // past the last column are left out; a wide one cut there is a blank.
  void writeCellRun(int row, int column, std::span<const Cell> cells);
  // The cell as stored; a blank outside the screen.
  Cell readCell(int row, int column) const;

  void setColours(int foreground, int background);
  Colours colours() const { return colours_; }
  // Rows 1 to R-1 blank in the current colours; cursor to row 1, column 1.
  void clearScreen();
  // Rows `first` to `last` blank in the current colours; the cursor stays.
  void clearRows(int first, int last);
  // Moves rows `top` to `bottom` up by `n` rows (down when `n` is negative);
  // the rows that come in are blank in the current colours. The cursor
  // stays. The terminal is told the rows moved, so it need not compare them.
  void scrollRows(int top, int bottom, int n);
  // A number that changes whenever a cell changes: a drawer that finds it
  // as it left it knows the cells are as it drew them.
  std::uint64_t changeCount() const { return changes_; }
  // Blanks from the cursor to the last column in the attribute of the cell under the cursor.
  void clearToEndOfRow();
  void moveCursor(int row, int column);
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  // The last column was written at the cursor: the next character goes to the next row.
  bool wrapPending() const { return wrapPending_; }

  // Prints at the cursor in the current colours, with the control characters
  // and scrolling rules of the console (rows 1 to R-1 scroll, the last row
  // never does; a full row written on the last row scrolls nothing).
  void printText(std::string_view text, bool lineBreak);
  // In the whole window printing that runs past the right edge goes on in a
  // row of its own: the row it runs on to is blanked in the colours in force
  // first, and printText starts a word on the next row when it would not fit
  // on this one (one wider than the screen is broken at the edge). So a
  // prompt longer than a narrow screen's row never shows the text beside it.
  void setWrapClearsRow(bool on) { wrapClearsRow_ = on; }
  // Prints every byte of `text` as its glyph, with the same scrolling rules:
  // text from outside (options, the init file, the environment, names) never
  // moves the cursor, clears or beeps. In plain mode a line end or return
  // byte of such text goes out as "^J" or "^M".
  void printGlyphs(std::string_view text, bool lineBreak);
  // The number in decimal, after a minus sign or a blank, then one blank.
  void printNumber(std::int64_t number, bool lineBreak);
  // Prints `values` through a print template: a run from one backslash to the
  // next is a text field as wide as the run (left-aligned, cut or padded), a
  // run of '#' a number field (right-aligned). Other characters are written
  // unchanged. Everything is written as glyphs (the values come from outside
  // as often as not). Nothing is written past the last column of the row it
  // starts on, so a value too wide for its field never wraps or scrolls.
  void printFormatted(std::string_view printTemplate, std::span<const FormatValue> values);
  void printFormatted(std::string_view printTemplate, std::initializer_list<FormatValue> values) {
    printFormatted(printTemplate, std::span<const FormatValue>(values.begin(), values.size()));
  }

  // Prints UTF-8 text (a typed search text) as its characters, as
  // printGlyphs prints bytes: a control character as its code page 437
  // glyph, a byte that starts no character as U+FFFD.
  void printCharacters(std::string_view utf8, bool lineBreak);

  // Reads a line at the cursor: typed characters (key strings of one
  // character, UTF-8) are echoed as characters in the current colours,
  // Backspace removes the last one, Enter ends it. The line is UTF-8. Esc
  // returns the single character 27.
  std::string readLine();

  // One key string without waiting. The model is presented first, unless
  // more input is already waiting.
  std::string pollKey();
  // Presents the model and blocks until input arrives or `timeoutMs` passes
  // (-1: no limit). Returns true when input is waiting.
  bool waitForInput(int timeoutMs);
  void flushKeys();
  // Whether something reads the mouse now (the command loop, a waiting
  // screen, the more pause; screen/mouse.h's MouseReading says so). A press
  // that comes while nothing does is dropped as it is read, never held over
  // to act later.
  void setMouseRead(bool on) { mouseRead_ = on; }
  bool mouseRead() const { return mouseRead_; }
  void beep();
  // Waits `seconds`, or less when a key is pressed (the key is used up).
  void pause(int seconds);
  double secondsSinceMidnight();

  bool vgaPresent();
  bool egaPresent();
  // Switches the model to 25, 43 or 50 rows of its columns, blank.
  void setScreenRows(int rows);
  // Makes the model `rows` x `columns` (each at least 1, at most the
  // terminal stack's maximum), blank; the cursor stays inside it.
  void setScreenSize(int rows, int columns);

  // Hands the model to the terminal (full-screen mode only).
  void present();

  // Called in a wait for input, in full-screen mode, when the terminal's size
  // differs from the one seen before (at first, the size when full screen
  // began): the owner sizes the model anew and draws its screen again.
  void setResizeHandler(std::function<void()> handler) { resizeHandler_ = std::move(handler); }

  // The rows that console printing (prompts, messages, typed entries) has
  // written since forgetPrinted(), first to last; none when last < first.
  // A drawer that writes its screen with direct cell writes forgets them
  // when it is done, so that they tell what lies over its screen.
  struct PrintedRows {
    int first = 0, last = -1;
  };
  PrintedRows printedRows() const { return printed_; }
  void forgetPrinted() { printed_ = PrintedRows{}; }
  void markPrinted(int row) { markPrinted(row, row); }
  // Plain-mode output goes to `sink` instead of the terminal while it is set
  // (nullptr: to the terminal again).
  void capturePlain(std::string* sink) { plainSink_ = sink; }

 private:
  // The cells of a 1-based row.
  Cell* rowCells(int row) { return rowAt_[static_cast<std::size_t>(row - 1)]; }
  const Cell* rowCells(int row) const { return rowAt_[static_cast<std::size_t>(row - 1)]; }
  Cell& cell(int row, int column) { return rowCells(row)[column - 1]; }
  // Writes one single-width cell at the 1-based row and column, blanking
  // what is left of a wide character it cuts.
  void putCell(int row, int column, const Cell& cell);
  // Before the cells from (row, column) up to (lastRow, end) (1-based,
  // `end` not included) are written over: the halves of wide characters
  // outside them become blanks. Returns whether one did.
  bool splitWide(int row, int column, int lastRow, int end);
  bool splitWide(int row, int column, int end) { return splitWide(row, column, row, end); }
  // Rows `first` to `last` (1-based) blank in `attribute`.
  void blankRows(int first, int last, std::uint8_t attribute);
  // Rows `first` to `last` (1-based) are about to change.
  void touch(int first, int last) {
    ++changes_;
    damage_.noteRows(first - 1, last - 1);
    dirty_ = true;
  }
  std::uint8_t currentAttribute() const { return makeAttribute(colours_.foreground, colours_.background); }
  void putGlyph(std::uint8_t character);
  // Puts one character at the cursor as putGlyph does (`utf8` its bytes, for
  // the plain stream); returns the cells it took: 2 for a wide one, 3 when
  // it went to the next row for want of room, 0 for a combining mark.
  int putCharacter(char32_t character, std::string_view utf8);
  void markPrinted(int first, int last) {
    if (printed_.last < printed_.first) printed_ = PrintedRows{first, last};
    printed_.first = std::min(printed_.first, first);
    printed_.last = std::max(printed_.last, last);
  }
  void noticeResize();
  void newLine();
  // The next row, for printing that ran past the right edge.
  void wrapToNextRow();
  // Before a word of `length` cells printed at the cursor.
  void keepWordWhole(int length);
  void scrollUp();
  void emitPlain(std::string_view text);
  void dropUnreadPresses();

  Terminal& terminal_;
  System& system_;
  bool fullScreen_ = false;
  int rows_ = 25;
  int columns_ = kScreenColumns;
  std::vector<Cell> cells_;
  // Where each row's cells are in cells_: a scroll turns the rows' places
  // round instead of moving their cells.
  std::vector<Cell*> rowAt_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool wrapPending_ = false;  // the last column was written; the next character goes to the next row
  bool wrapClearsRow_ = false;
  bool cursorVisible_ = false;
  bool dirty_ = true;  // the model changed since the last present
  ScreenDamage damage_;  // the changes since the last present
  ScreenImage image_;    // what present hands over, kept so its record's rows are not allocated anew
  std::uint64_t changes_ = 0;
  std::string* plainSink_ = nullptr;
  std::string formatted_;  // printFormatted's line
  bool mouseRead_ = false;
  Colours colours_;
  std::function<void()> resizeHandler_;
  int terminalRows_ = 0, terminalColumns_ = 0;  // the terminal's size the last wait saw
  PrintedRows printed_;
};

}  // namespace dolv
