// The terminal behind the console model. The viewer draws into a cell model
// of R rows by C columns (screen/console) and hands the whole model to present() just before it
// waits for input, so a redraw costs one update of the real terminal. Keys
// arrive as the key strings of the PC keyboard (empty, one character, or NUL
// and a scan code); mouse reports are kept as state that the mouse operations
// query. Before full-screen mode (and after it) output is plain text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace dolv {

// The first version's screen: 80 columns (the width of its fixed texts and
// of the /-FIT screen) by 25, 43 or 50 rows.
inline constexpr int kScreenColumns = 80;
inline constexpr int kMaxScreenRows = 50;
// The most rows and columns of a terminal that the terminal stack keeps
// cells for: a larger terminal shows its top left part this size (a window
// so large is a fault or a storm of resizes, not a screen anyone reads).
inline constexpr int kMaxTerminalRows = 1000;
inline constexpr int kMaxTerminalColumns = 1000;

// One character cell of the screen. A wide character takes two cells: the
// left one holds it (width 2), the right one is its right half (character 0,
// width 0). Combining and zero-width characters ride on the cell of the
// character they follow.
struct Cell {
  char32_t character = U' ';      // a Unicode character; 0 in the right half of a wide character
  char32_t marks[2] = {};         // up to two combining/zero-width characters drawn with it (0 = none)
  std::uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  std::uint8_t width = 1;         // 2: a wide character; the next cell is its right half (character 0, width 0)
  // Always 0: every byte of a cell is a field, so rows of cells compare
  // equal exactly when their bytes do (sameCells).
  std::uint8_t spare[2] = {};

  constexpr Cell() = default;
  // A cell of one character without marks. A constructor rather than an
  // aggregate, so that Cell{c, attribute} can never put the attribute
  // among the marks.
  constexpr Cell(char32_t c, std::uint8_t a, std::uint8_t w = 1) : character(c), attribute(a), width(w) {}
  bool operator==(const Cell&) const = default;
};

// The right half of a wide character in attribute `attribute`.
constexpr Cell rightHalf(std::uint8_t attribute) { return Cell{0, attribute, 0}; }

// Whether the `n` cells at `a` and `b` are the same: one comparison of
// memory, since a cell has no padding.
inline bool sameCells(const Cell* a, const Cell* b, std::size_t n) {
  static_assert(sizeof(Cell) == 16, "a cell is its fields");
  return n == 0 || std::memcmp(a, b, n * sizeof(Cell)) == 0;
}

// Whether two cells are the same, as two words of memory each.
inline bool sameCell(const Cell& a, const Cell& b) {
  std::uint64_t x[2], y[2];
  std::memcpy(x, &a, sizeof x);
  std::memcpy(y, &b, sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

// `n` copies of `value` from `to` on: the first cell stored, then the
// cells already made copied on, in pieces that double.
template <class T>
void fillCells(T* to, std::size_t n, const T& value) {
  if (n == 0) return;
  to[0] = value;
  for (std::size_t done = 1; done < n;) {
    const std::size_t piece = std::min(done, n - done);
    std::memcpy(static_cast<void*>(to + done), static_cast<const void*>(to), piece * sizeof(T));
    done += piece;
  }
}

// What changed in the model since the image presented before, so that a
// terminal need not compare rows that only moved or did not change. Rows
// count from 0, as the rows of ScreenImage::cells. The rows `scrollTop` to
// `scrollBottom` moved up by `scroll` rows (down when negative): each row of
// that band outside the changed rows holds what the row `scroll` below it
// held before; every other row outside them is as it was. A record that is
// not `known` says nothing, and anything may have changed. It holds any
// number of rows up to the terminal stack's maximum (a row past the ones it
// has noted is unchanged); a row past that maximum makes it say nothing.
struct ScreenDamage {
  bool known = false;
  int scrollTop = 0, scrollBottom = -1, scroll = 0;

  bool rowChanged(int row) const {
    return row >= 0 && row < static_cast<int>(changed_.size()) && changed_[static_cast<std::size_t>(row)];
  }
  // Whether every row `first` to `last` may have changed.
  bool rowsChanged(int first, int last) const {
    for (int r = first; r <= last; ++r)
      if (!rowChanged(r)) return false;
    return true;
  }
  // Nothing has changed since the image just presented.
  void restart() {
    known = true;
    scrollTop = 0;
    scrollBottom = -1;
    scroll = 0;
    std::fill(changed_.begin(), changed_.end(), std::uint8_t{0});
  }
  void noteRows(int first, int last) {
    first = std::max(first, 0);
    if (first > last) return;
    if (last >= kMaxTerminalRows) {
      known = false;  // no model has such rows: the record says nothing rather than grow
      return;
    }
    grow(last);
    std::fill(changed_.begin() + first, changed_.begin() + last + 1, std::uint8_t{1});
  }
  // Rows `top` to `bottom` moved up by `n` (down when negative); the rows
  // that came in count as changed. A move of another band than one before
  // it since the last image makes the record unknown.
  void noteScroll(int top, int bottom, int n) {
    if (!known || n == 0) return;
    if (top < 0 || top > bottom || bottom >= kMaxTerminalRows ||
        (scroll != 0 && (top != scrollTop || bottom != scrollBottom))) {
      known = false;
      return;
    }
    const int height = bottom - top + 1;
    scrollTop = top;
    scrollBottom = bottom;
    scroll += n;
    if (n >= height || -n >= height || scroll >= height || -scroll >= height) {
      scroll = 0;  // every row of the band is new: it moved nowhere
      noteRows(top, bottom);
      return;
    }
    grow(bottom);
    const auto band = changed_.begin() + top, bandEnd = changed_.begin() + bottom + 1;
    // The band's marks move with its rows; the rows that came in are new.
    if (n > 0) {
      std::copy(band + n, bandEnd, band);
      std::fill(bandEnd - n, bandEnd, std::uint8_t{1});
    } else {
      std::copy_backward(band, bandEnd + n, bandEnd);
      std::fill(band, band - n, std::uint8_t{1});
    }
  }

 private:
  void grow(int last) {
    if (last >= static_cast<int>(changed_.size())) changed_.resize(static_cast<std::size_t>(last) + 1, 0);
  }
  std::vector<std::uint8_t> changed_;  // row r may have changed when changed_[r] is 1
};

// One frame of the model: `rows` x `columns` cells, row by row, or where
// `rowCells` is given, row r's `columns` cells from rowCells[r] on (rows
// kept in any order, so a scroll moves no cells).
struct ScreenImage {
  int rows = 25;
  int columns = kScreenColumns;
  const Cell* cells = nullptr;
  const Cell* const* rowCells = nullptr;
  // The cells of row `r` (0-based).
  const Cell* row(int r) const {
    return rowCells ? rowCells[r] : cells + static_cast<std::ptrdiff_t>(r) * static_cast<std::ptrdiff_t>(columns);
  }
  int cursorRow = 1;  // 1-based, in model rows and columns
  int cursorColumn = 1;
  bool cursorVisible = false;
  ScreenDamage damage;  // since the image presented before this one
};

struct MouseCell {
  int row = 1;  // 1-based model row and column of the pointer
  int column = 1;
};

struct MousePresses {
  int left = 0;
  int right = 0;
};

class Terminal {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  virtual ~Terminal() = default;

  // Switches to full-screen mode (alternate screen, keypad, mouse reports).
  // Fails with a reason when there is no usable terminal.
  virtual Result<void> enterFullScreen() = 0;
  // Leaves full-screen mode and puts the terminal back as it was. Idempotent.
  virtual void leaveFullScreen() = 0;
  // Draws with the terminal's own colours from the next full screen on
  // (NO_COLOR): no colour is ever set; a background other than black shows
  // as reverse video, a bright foreground as bold.
  virtual void useOwnColours() = 0;

  // Shows the model. Cells outside the terminal are dropped by the row and
  // column mapping; the model's last row stays on the terminal's last row.
  virtual void present(const ScreenImage& image) = 0;

  // Blocks until a key or mouse report has arrived or `timeoutMs` has passed
  // (-1: no limit). Returns true when input is waiting. Resizes and resumes
  // after a suspension are handled inside (the last image is shown again).
  virtual bool waitForInput(int timeoutMs) = 0;
  // One key string without waiting; empty when no key waits. Mouse reports
  // met on the way update the mouse state and are not keys.
  virtual std::string pollKey() = 0;
  // Discards every key already waiting.
  virtual void flushKeys() = 0;
  // True when input has arrived that pollKey has not taken yet, without
  // reading or waiting.
  virtual bool inputPending() = 0;
  virtual void beep() = 0;

  // Size of the real terminal.
  virtual int rows() = 0;
  virtual int columns() = 0;

  // 2 when the terminal reports mouse events, 0 otherwise.
  virtual int mouseButtonCount() = 0;
  virtual MouseCell mouseCell() = 0;
  // Held state of the left and right buttons.
  virtual bool mouseLeftHeld() = 0;
  virtual bool mouseRightHeld() = 0;
  // Presses since the previous call; the counts restart.
  virtual MousePresses mousePresses() = 0;
  // The buttons held now count as released until pressed again: the press
  // that ends a waiting screen is used up with it.
  virtual void mouseReleaseHeld() = 0;
  // The pointer is the terminal's own: this records where it is meant to be
  // and whether it is meant to be visible.
  virtual void mouseMoveTo(MouseCell cell) = 0;
  virtual void mouseSetVisible(bool visible) = 0;

  // Whether the viewer uses the mouse. Only then does the terminal report it
  // (in full screen, and in the key waits of plain mode); otherwise
  // selecting text and the wheel stay the terminal's own. Off at first.
  virtual void useMouse(bool on) = 0;

  // Around the command shell: normal terminal mode, then back to full screen.
  virtual void suspend() = 0;
  virtual void resume() = 0;

  // Plain-mode output of code page 437 text: byte 10 is a line end, byte 13
  // a return to column 1; every other byte is shown as its glyph, never as a
  // control sequence.
  virtual void writePlain(std::string_view cp437) = 0;
  // True when glyphs go out as Unicode (a UTF-8 locale), false for their
  // ASCII approximations.
  virtual bool unicodeGlyphs() const = 0;
};

}  // namespace dolv
