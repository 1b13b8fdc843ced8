// The bytes that turn what the terminal shows into the next frame.
//
// FrameWriter keeps its own copy of the terminal's screen (every cell it has
// written, the cursor, the colours in force, the scroll region) and writes
// only what differs: an unchanged frame costs nothing, a frame whose text rows
// moved by a few lines costs the scroll and the rows that came in, and a
// changed field of the status row costs one cursor move and the field. All
// strings come from the terminal's description (terminfo), so the writer
// itself knows no terminal; it never writes a byte of the cells as anything
// but its glyph. Its scrolls are in frame_scroll.cpp, the expansion of the
// strings in capability.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"
#include "terminal/capability.h"

namespace dolv {

// The terminal's description: plain strings as they are sent, and
// parameterised ones as terminfo formats (expanded with tiparm). An empty
// string is a capability the terminal lacks.
struct TerminalStrings {
  std::string clearScreen;     // clear: blank screen, cursor home
  std::string clearToEnd;      // el
  std::string attributesOff;   // sgr0
  std::string bold, blink, reverse;
  std::string cursorHidden, cursorShown;  // civis, cnorm
  std::string carriageReturn = "\r";      // cr
  std::string newline = "\n";             // ind (cursor down, scrolling at the bottom margin)
  std::string reverseIndex;               // ri
  std::string cursorAddress;              // cup (%p1 row, %p2 column, 0-based)
  std::string scrollRegion;               // csr (%p1 top, %p2 bottom, 0-based)
  std::string scrollForward;              // indn (%p1 lines)
  std::string scrollReverse;              // rin (%p1 lines)
  std::string cursorRight;                // cuf (%p1 columns)
  std::string eraseCharacters;            // ech (%p1 cells from the cursor, which stays)
  std::string foreground, background;     // setaf, setab (%p1 colour)
  int colours = 0;                        // colors: 0 or 1 is monochrome
  bool backgroundErase = false;           // bce: erasing and scrolling fill with the colours in force
  // What writing the last column does: with auto margins the cursor stays in
  // that column until the next character (eat-newline glitch) or moves on.
  bool autoMargins = true;                // am
  bool eatNewline = true;                 // xenl
};

// How one cell is sent: its character (as UTF-8 with its combining marks,
// or as an ASCII approximation outside a UTF-8 locale) and its attribute as
// colours.
class FrameWriter {
 public:
  FrameWriter(TerminalStrings strings, bool unicodeGlyphs);

  // The next frame of the terminal's size: `lines` x `columns`, from
  // `frame`, `shown` rows of `width` cells already mapped to terminal rows
  // (columns past `width` stay blank; a terminal larger than the terminal
  // stack's maximum shows its top left part that size). `textTop`..
  // `textBottom` (0-based terminal rows) are the rows that may scroll as
  // one. The cursor is placed and shown when `cursorLine` >= 0 (0-based
  // terminal row and column), hidden otherwise. `damage`, when given, tells
  // how the frame differs from the one before (in terminal rows): the
  // writer then leaves the rows it names unchanged uncompared and takes
  // their scroll hashes from the row they came from. It is only a shortcut:
  // the bytes are those the full comparison sends, and a record that does
  // not fit the frames is not used.
  //
  // A wide character is drawn once, over its two cells; one without room
  // for its right half (at the model's or the terminal's right edge) and a
  // right half alone are drawn as blanks. After a run of cells other than
  // plain single-width ASCII the cursor is placed anew, so a terminal that
  // counts a character's width otherwise shifts only the rest of that run.
  struct Frame {
    int lines = 25;
    int columns = 80;
    const Cell* cells = nullptr;
    int shown = 25;
    int textTop = 1;
    int textBottom = 23;
    int cursorLine = -1;
    int cursorColumn = 0;
    const ScreenDamage* damage = nullptr;
    int width = kScreenColumns;
    // When given, row r's cells start at rowCells[r] instead of at
    // cells + r * width.
    const Cell* const* rowCells = nullptr;
  };
  // Appends to `out` the bytes that make the terminal show `frame`.
  void update(const Frame& frame, std::string& out);

  // Forgets what the terminal shows: the next update starts with a clear
  // screen (after a resize, a resume, or anything else drawing on it).
  void invalidate() { fresh_ = true; }

  // What puts the terminal's own state back (colours, full scroll region,
  // cursor shown), sent before leaving full-screen mode. The scroll region
  // is reset whatever `lines` is (a terminal that reported no size too).
  std::string resetString(int lines) const;

  // The cursor address of a 0-based terminal row and column; empty when the
  // terminal has none.
  std::string addressOf(int line, int column) const;

 private:
  // A cell as the terminal holds it: a frame cell with its attribute, or
  // one of the two states no cell of a frame has.
  static constexpr std::uint16_t kDefaultColours = 0x100;  // erased with the terminal's own colours
  static constexpr std::uint16_t kUnknown = 0x200;         // never equal to anything
  struct Shown {
    char32_t character = U' ';
    char32_t marks[2] = {};
    std::uint16_t attribute = kUnknown;
    std::uint8_t width = 1;
    Shown() = default;
    Shown(char32_t c, std::uint16_t a) : character(c), attribute(a) {}
    explicit Shown(const Cell& c)
        : character(c.character), marks{c.marks[0], c.marks[1]}, attribute(c.attribute), width(c.width) {}
    bool operator==(const Cell& c) const {
      return character == c.character && attribute == c.attribute && width == c.width && marks[0] == c.marks[0] &&
             marks[1] == c.marks[1];
    }
  };

  // Erasing and scrolling fill with the colours in force, and no cell lies
  // past the frame's columns: a blank made so is a frame's blank.
  bool erasesInColours() const { return s_.backgroundErase && s_.colours >= 8 && width_ >= columns_; }
  void startFresh(const Frame& frame, std::string& out);
  const ScreenDamage* usableDamage(const Frame& frame, int rows) const;
  bool unchangedRow(int row) const { return damage_ && !damage_->rowChanged(row); }
  int scrollText(const Frame& frame, std::string& out);
  bool clearTextRows(const Frame& frame, std::string& out);
  void writeRow(const Frame& frame, int row, std::string& out);
  void blankCells(int row, int column, int count, std::string& out);
  void writeCells(const Frame& frame, int row, int from, int to, std::string& out);
  void appendGlyph(const Cell& cell, std::string& out) const;
  void moveTo(int row, int column, std::string& out);
  void setAttribute(std::uint16_t attribute, std::string& out);
  void setRegion(int top, int bottom, std::string& out);
  void placeCursor(const Frame& frame, std::string& out);
  bool sameCell(const Frame& frame, int row, int column) const;
  bool sameRow(const Frame& frame, int row) const;
  bool knownSame(const Frame& frame, int row) const;
  void noteRow(int row);
  void noteBlankRow(int row, std::uint16_t fill);
  std::uint64_t shownRowHash(int row, std::uint64_t unknown) const;
  // Row `row` of the frame, `width_` cells of it drawn.
  static const Cell* frameRow(const Frame& f, int row) {
    if (f.rowCells) return f.rowCells[row];
    return f.cells + static_cast<std::ptrdiff_t>(row) * static_cast<std::ptrdiff_t>(f.width);
  }
  // Terminal row `row` of screen_ and of exactCells_.
  std::ptrdiff_t heldAt(int row) const {
    return static_cast<std::ptrdiff_t>(slot_[static_cast<std::size_t>(row)]) * width_;
  }
  Shown* heldRow(int row) { return screen_.data() + heldAt(row); }
  const Shown* heldRow(int row) const { return screen_.data() + heldAt(row); }
  Cell* exactRow(int row) { return exactCells_.data() + heldAt(row); }
  const Cell* exactRow(int row) const { return exactCells_.data() + heldAt(row); }
  Shown& shown(int row, int column) { return heldRow(row)[column]; }
  const Shown& shown(int row, int column) const { return heldRow(row)[column]; }

  TerminalStrings s_;
  std::string returnNewline_;  // carriageReturn then newline: the start of the next row
  bool ansiColours_ = false;  // setaf and setab are both ESC [ n m: one sequence sets both
  const std::string& colourString(bool foreground, int colour);
  std::array<std::string, 32> colourStrings_;  // setaf then setab of colours 0-15, as sent or as SGR parameters
  bool unicodeGlyphs_;

  bool fresh_ = true;
  // The terminal's size, and what of it the writer keeps: `rows_` rows
  // (at most kMaxTerminalRows) of `width_` cells (the frame's width, at
  // most the terminal's and kMaxTerminalColumns).
  int lines_ = 0, columns_ = 0;
  int rows_ = 0, width_ = 0, frameWidth_ = 0;
  std::vector<Shown> screen_;  // rows_ rows of width_ cells, terminal row t at slot_[t]
  // Where each terminal row is kept: a scroll turns the places round
  // instead of moving the cells.
  std::vector<int> slot_;
  // Terminal row t of screen_ as frame cells, where every one of its cells holds a
  // frame cell (exact_[t]): a row of a frame that equals it is then found
  // unchanged with one comparison.
  std::vector<Cell> exactCells_;
  std::vector<std::uint8_t> exact_;
  std::vector<Cell> blankRow_;  // a row of blanks, for clearTextRows
  int row_ = -1, column_ = -1;  // the cursor; -1: not known
  std::uint16_t attribute_ = kUnknown;
  int regionTop_ = -1, regionBottom_ = -1;  // -1: not known
  enum class CursorState { Unknown, Hidden, Shown };
  CursorState cursorState_ = CursorState::Unknown;
  // Row hashes (rowHash) of the frame being written and of the text rows the
  // terminal holds, so a scroll is found without hashing the held rows again.
  std::vector<std::uint64_t> wanted_, held_, heldNow_;
  std::vector<std::uint8_t> heldKnown_;
  bool wantedKnown_ = false;
  int wantedBottom_ = -1;
  // Rows 0 to heldRows_ - 1 of the terminal hold the last frame's rows
  // exactly (exact_ and exactCells_ equal to them); -1 when not so.
  int heldRows_ = -1;
  const ScreenDamage* damage_ = nullptr;  // the frame's damage, while it fits what is written
};

}  // namespace dolv
