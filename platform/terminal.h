// The terminal behind the console model. The viewer draws into an 80 x R cell
// model (screen/console) and hands the whole model to present() just before it
// waits for input, so a redraw costs one update of the real terminal. Keys
// arrive as the key strings of the PC keyboard (empty, one character, or NUL
// and a scan code); mouse reports are kept as state that the mouse operations
// query. Before full-screen mode (and after it) output is plain text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace dolv {

inline constexpr int kScreenColumns = 80;
inline constexpr int kMaxScreenRows = 50;

struct Cell {
  std::uint8_t character = ' ';  // code page 437
  std::uint8_t attribute = 0x07; // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

// What changed in the model since the image presented before, so that a
// terminal need not compare rows that only moved or did not change. Rows
// count from 0, as the rows of ScreenImage::cells. The rows `scrollTop` to
// `scrollBottom` moved up by `scroll` rows (down when negative): each row of
// that band outside `changed` holds what the row `scroll` below it held
// before; every other row outside `changed` is as it was. A record that is
// not `known` says nothing, and anything may have changed.
struct ScreenDamage {
  bool known = false;
  int scrollTop = 0, scrollBottom = -1, scroll = 0;
  std::uint64_t changed = 0;  // bit r: row r may have changed

  static std::uint64_t rowBits(int first, int last) {
    if (first > last) return 0;
    const std::uint64_t upTo = last >= 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << last) - 1;
    return upTo & ~((std::uint64_t{1} << first) - 1);
  }
  bool rowChanged(int row) const { return (changed >> row) & 1; }
  // Nothing has changed since the image just presented.
  void restart() { *this = ScreenDamage{.known = true}; }
  void noteRows(int first, int last) { changed |= rowBits(first, last); }
  // Rows `top` to `bottom` moved up by `n` (down when negative); the rows
  // that came in count as changed. A move of another band than one before
  // it since the last image makes the record unknown.
  void noteScroll(int top, int bottom, int n) {
    if (!known || n == 0) return;
    if (scroll != 0 && (top != scrollTop || bottom != scrollBottom)) {
      known = false;
      return;
    }
    const int height = bottom - top + 1;
    const std::uint64_t band = rowBits(top, bottom);
    scrollTop = top;
    scrollBottom = bottom;
    scroll += n;
    if (n >= height || -n >= height || scroll >= height || -scroll >= height) {
      scroll = 0;  // every row of the band is new: it moved nowhere
      changed |= band;
      return;
    }
    const std::uint64_t moved = (n > 0 ? (changed & band) >> n : (changed & band) << -n) & band;
    const std::uint64_t incoming = n > 0 ? rowBits(bottom - n + 1, bottom) : rowBits(top, top - n - 1);
    changed = (changed & ~band) | moved | incoming;
  }
};

// One frame of the model: `rows` x 80 cells, row by row.
struct ScreenImage {
  int rows = 25;
  const Cell* cells = nullptr;
  int cursorRow = 1;  // 1-based, in model rows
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
  virtual bool isFullScreen() = 0;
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
