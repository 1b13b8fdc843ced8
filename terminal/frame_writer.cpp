#include "terminal/frame_writer.h"

#include <algorithm>
#include <cstring>

#include "terminal/capability.h"
#include "text/cp437.h"

namespace dolv {

namespace {

constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Equal cells between two changed stretches of a row are sent again rather
// than jumped over when there are fewer than this many.
constexpr int kRewriteGap = 5;

// Whether `c` may go to a UTF-8 terminal as itself: a scalar value that is
// no control character (C0, DEL, C1).
bool sendable(char32_t c) {
  return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
}

}  // namespace

FrameWriter::FrameWriter(TerminalStrings strings, bool unicodeGlyphs)
    : s_(std::move(strings)), returnNewline_(s_.carriageReturn + s_.newline), unicodeGlyphs_(unicodeGlyphs) {
  if (s_.colours >= 8 && (s_.foreground.empty() || s_.background.empty())) s_.colours = 0;
  ansiColours_ = s_.colours >= 8 && !sgrParameters(expandCapability(s_.foreground, 1)).empty() &&
                 !sgrParameters(expandCapability(s_.background, 1)).empty() &&
                 !sgrParameters(expandCapability(s_.foreground, s_.colours >= 16 ? 9 : 7)).empty() &&
                 (s_.attributesOff == "\x1b[m" || s_.attributesOff == "\x1b[0m" ||
                  s_.attributesOff == "\x1b(B\x1b[m" || s_.attributesOff == "\x1b(B\x1b[0m") &&
                 (s_.bold.empty() || s_.bold == "\x1b[1m") && (s_.blink.empty() || s_.blink == "\x1b[5m");
}

std::string FrameWriter::resetString(int lines) const {
  std::string out = s_.attributesOff;
  // The ECMA-48 form without parameters is the whole screen, whatever its
  // size: a terminal that reported none, or one resized since, gets its
  // whole screen back too.
  if (resetsWholeRegion(s_.scrollRegion))
    out += "\x1b[r";
  else if (!s_.scrollRegion.empty() && lines > 0)
    out += expand(s_.scrollRegion, 0, lines - 1);
  out += s_.cursorShown;
  return out;
}

std::string FrameWriter::addressOf(int line, int column) const {
  return s_.cursorAddress.empty() ? std::string() : expand(s_.cursorAddress, line, column);
}

void FrameWriter::update(const Frame& f, std::string& out) {
  if (fresh_ || f.lines != lines_ || f.columns != columns_ || f.width != frameWidth_) startFresh(f, out);
  const int rows = std::min(f.shown, rows_);
  damage_ = usableDamage(f, rows);
  wantedKnown_ = false;
  const int scrolled = scrollText(f, out);
  if (!scrolled && clearTextRows(f, out)) damage_ = nullptr;
  // The rows moved otherwise than the frame's did: what the terminal holds
  // must be compared.
  if (damage_ && scrolled != damage_->scroll) damage_ = nullptr;
  for (int t = 0; t < rows; ++t) {
    if (unchangedRow(t) || knownSame(f, t)) continue;
    // A row known exactly stays so: what is written into it is frame cells,
    // noted as they go.
    const bool wasExact = exact_[static_cast<std::size_t>(t)];
    writeRow(f, t, out);
    if (!wasExact) noteRow(t);
  }
  placeCursor(f, out);
  // Every row now holds its frame row: the text rows' hashes stay for the
  // next frame's scroll.
  std::fill(heldKnown_.begin(), heldKnown_.end(), std::uint8_t{0});
  if (wantedKnown_)
    for (int t = f.textTop; t <= wantedBottom_; ++t) {
      held_[static_cast<std::size_t>(t)] = wanted_[static_cast<std::size_t>(t)];
      heldKnown_[static_cast<std::size_t>(t)] = t != lines_ - 1;
    }
  damage_ = nullptr;
  // Each row is now its frame row in all its cells, unless columns are
  // missing or the screen's bottom-right cell was left out (see writeCells).
  const bool whole =
      width_ == f.width && (columns_ > width_ || !s_.autoMargins || s_.eatNewline || rows < lines_);
  heldRows_ = whole ? rows : -1;
}

void FrameWriter::startFresh(const Frame& f, std::string& out) {
  fresh_ = false;
  heldRows_ = -1;
  lines_ = std::max(1, f.lines);
  columns_ = std::max(1, f.columns);
  frameWidth_ = f.width;
  rows_ = std::min(lines_, kMaxTerminalRows);
  width_ = std::clamp(std::min(columns_, f.width), 1, kMaxTerminalColumns);
  const auto rows = static_cast<std::size_t>(rows_);
  slot_.resize(rows);
  for (std::size_t t = 0; t < rows; ++t) slot_[t] = static_cast<int>(t);
  exact_.assign(rows, 0);
  wanted_.assign(rows, 0);
  held_.assign(rows, 0);
  heldNow_.assign(rows, 0);
  heldKnown_.assign(rows, 0);
  blankRow_.assign(static_cast<std::size_t>(width_), Cell{});
  row_ = column_ = -1;
  cursorState_ = CursorState::Unknown;
  attribute_ = kUnknown;
  regionTop_ = regionBottom_ = -1;
  if (!s_.scrollRegion.empty()) setRegion(0, lines_ - 1, out);
  // On a terminal that erases with the colours in force, a screen that the
  // frame covers whole is cleared in its commonest blank's colours.
  std::uint16_t fill = kDefaultColours;
  if (erasesInColours() && f.shown >= lines_) {
    int count[256] = {};
    const int shown = std::min(f.shown, rows_);
    for (int t = 0; t < shown; ++t) {
      const Cell* row = frameRow(f, t);
      for (int c = 0; c < width_; ++c)
        if (row[c].character == U' ') ++count[row[c].attribute];
    }
    int best = static_cast<int>(std::max_element(count, count + 256) - count);
    if (count[best] > 0) fill = static_cast<std::uint16_t>(best);
  }
  setAttribute(fill, out);
  const std::size_t cells = rows * static_cast<std::size_t>(width_);
  if (s_.clearScreen.empty()) {
    // Nothing clears this terminal: every cell is sent.
    screen_.assign(cells, Shown{U' ', kUnknown});
    exactCells_.assign(cells, Cell{});
    return;
  }
  out += s_.clearScreen;
  screen_.assign(cells, Shown{U' ', fill});
  exactCells_.assign(cells, Cell{U' ', static_cast<std::uint8_t>(fill)});
  row_ = column_ = 0;
  std::fill(exact_.begin(), exact_.end(), fill <= 0xFF);  // every row as noteBlankRow leaves it
  // Every row now holds the same blanks: their hash, for the first frame's
  // scroll search, is found once.
  if (fill <= 0xFF) {
    std::fill(held_.begin(), held_.end(), shownRowHash(0, 0));
    std::fill(heldKnown_.begin(), heldKnown_.end(), std::uint8_t{1});
  }
}

// True when row `row` of the terminal is known to hold the frame's row as
// it is (all its cells); false says nothing.
bool FrameWriter::knownSame(const Frame& f, int row) const {
  if (!exact_[static_cast<std::size_t>(row)]) return false;
  return sameCells(frameRow(f, row), exactRow(row), static_cast<std::size_t>(width_));
}

// Takes row `row` of screen_ into exactCells_ after it changed.
void FrameWriter::noteRow(int row) {
  Cell* cells = exactRow(row);
  const Shown* held = heldRow(row);
  bool exact = true;
  for (int c = 0; c < width_; ++c) {
    exact = exact && held[c].attribute <= 0xFF;
    Cell& cell = cells[c];
    cell = Cell{held[c].character, static_cast<std::uint8_t>(held[c].attribute), held[c].width};
    cell.marks[0] = held[c].marks[0];
    cell.marks[1] = held[c].marks[1];
  }
  exact_[static_cast<std::size_t>(row)] = exact;
}

// Terminal row `row` was made all blanks in `fill`: screen_ and exactCells_
// take them.
void FrameWriter::noteBlankRow(int row, std::uint16_t fill) {
  fillCells(heldRow(row), static_cast<std::size_t>(width_), Shown{U' ', fill});
  fillCells(exactRow(row), static_cast<std::size_t>(width_), Cell{U' ', static_cast<std::uint8_t>(fill)});
  exact_[static_cast<std::size_t>(row)] = fill <= 0xFF;
}

bool FrameWriter::sameRow(const Frame& f, int row) const {
  const Cell* cells = frameRow(f, row);
  const Shown* held = heldRow(row);
  for (int c = 0; c < width_; ++c)
    if (!(held[c] == cells[c])) return false;
  return true;
}

bool FrameWriter::sameCell(const Frame& f, int row, int column) const {
  return shown(row, column) == frameRow(f, row)[column];
}

void FrameWriter::writeRow(const Frame& f, int t, std::string& out) {
  const int width = width_;
  const Cell* row = frameRow(f, t);
  // A row known exactly is compared as frame cells.
  const Cell* exact = exact_[static_cast<std::size_t>(t)] ? exactRow(t) : nullptr;
  auto same = [&](int c) { return exact ? dolv::sameCell(exact[c], row[c]) : sameCell(f, t, c); };
  // Against a row known exactly, runs of equal cells are passed over eight
  // cells at a time, with one comparison of memory each.
  constexpr int kRun = 8;
  int first = 0;
  if (exact)
    while (width - first >= kRun && sameCells(row + first, exact + first, kRun)) first += kRun;
  while (first < width && same(first)) ++first;
  if (first == width) return;
  // Cell `first` differs, so the search from the end stops at it.
  int last = width - 1;
  if (exact)
    while (last - first >= kRun && sameCells(row + last - kRun + 1, exact + last - kRun + 1, kRun)) last -= kRun;
  while (same(last)) --last;

  // The blank end of the row may be erased in one go where erasing leaves
  // exactly those blanks: the colours in force fill it, nothing lies to the
  // right of the frame's columns, and no wide character the terminal shows
  // is cut.
  int eraseFrom = width;
  const Cell& end = row[width - 1];
  bool erasable = !s_.clearToEnd.empty() && end.character == U' ' && end.width == 1 && erasesInColours();
  if (erasable) {
    int blankFrom = width;
    while (blankFrom > 0 && dolv::sameCell(row[blankFrom - 1], end)) --blankFrom;
    int from = std::max(blankFrom, first);
    while (from <= last && same(from)) ++from;
    if (from <= last && width - from > static_cast<int>(s_.clearToEnd.size()) && shown(t, from).width != 0)
      eraseFrom = from;
  }
  // Changed stretches; short equal gaps are sent again with them.
  int c = first;
  const int stop = std::min(last + 1, eraseFrom);
  while (c < stop) {
    if (same(c)) {
      ++c;
      continue;
    }
    int to = c;
    for (int probe = c + 1; probe < stop; ++probe) {
      if (same(probe)) continue;
      if (probe - to - 1 >= kRewriteGap) break;
      to = probe;
    }
    writeCells(f, t, c, to, out);
    c = to + 1;
  }
  if (eraseFrom < width) {
    moveTo(t, eraseFrom, out);
    setAttribute(end.attribute, out);
    out += s_.clearToEnd;
    Cell* exactCells = exactRow(t);
    for (int k = eraseFrom; k < width; ++k) {
      shown(t, k) = Shown{U' ', end.attribute};
      exactCells[k] = Cell{U' ', end.attribute};
    }
  }
}

// The glyph of one cell as sent: in UTF-8 the character and its marks (a
// control character as the PC's symbol for it, anything else unsendable as
// U+FFFD), otherwise an ASCII approximation.
void FrameWriter::appendGlyph(const Cell& cell, std::string& out) const {
  const char32_t c = cell.character;
  if (!unicodeGlyphs_) {
    out += asciiApproximation(c);
    return;
  }
  if (c < 0x20 || c == 0x7F) {
    appendUtf8(out, c == 0 ? U' ' : cp437ToUnicode(static_cast<std::uint8_t>(c)));
  } else {
    appendUtf8(out, sendable(c) ? c : U'\uFFFD');
  }
  for (char32_t mark : cell.marks) {
    if (!mark) break;
    if (mark >= 0xA0 && sendable(mark)) appendUtf8(out, mark);
  }
}

void FrameWriter::writeCells(const Frame& f, int t, int from, int to, std::string& out) {
  const Cell* row = frameRow(f, t);
  Shown* held = heldRow(t);
  // A wide character is written whole: a stretch that begins on a right
  // half (of the frame's or of what the terminal shows) begins on its left
  // half, one that ends on a left half ends on its right half.
  auto rightOfWide = [&](int c) {
    return c > 0 && ((row[c].width == 0 && row[c - 1].width == 2) || (held[c].width == 0 && held[c - 1].width == 2));
  };
  auto leftOfWide = [&](int c) {
    return c + 1 < width_ &&
           ((row[c].width == 2 && row[c + 1].width == 0) || (held[c].width == 2 && held[c + 1].width == 0));
  };
  while (rightOfWide(from)) --from;
  while (leftOfWide(to)) ++to;
  // Where the last column moves the cursor on by itself (auto margins
  // without the eat-newline glitch), writing it on the bottom row of the
  // scroll region would scroll: the region is widened to the whole screen
  // first, and the screen's own bottom-right cell is never written.
  int limit = width_;  // a wide character drawn whole ends before this column
  if (to == columns_ - 1 && s_.autoMargins && !s_.eatNewline) {
    if (t == lines_ - 1) {
      limit = columns_ - 1;
      if (--to < from) return;
    } else if (t == regionBottom_ && !s_.scrollRegion.empty()) {
      setRegion(0, lines_ - 1, out);
    }
  }
  moveTo(t, from, out);
  // After a run of cells other than plain ASCII the terminal may count the
  // run's width otherwise: the cursor is placed again before the next cell.
  // A run that holds a wide character or marks (an emoji sequence the
  // terminal may join into fewer cells) is blanked first, so that cells the
  // terminal leaves out show blanks, never what they held.
  bool unsure = false;
  int blankedTo = from;  // the run of cells other than plain ASCII seen to ends before it
  bool wideDrawn = false;  // the cell before was drawn as a wide character
  auto isPlain = [](const Cell& cell) {
    return cell.width == 1 && cell.character >= 0x20 && cell.character < 0x7F && !cell.marks[0];
  };
  out.reserve(out.size() + static_cast<std::size_t>(to - from + 1) * 4 + 32);
  for (int c = from; c <= to; ++c) {
    const Cell& cell = row[c];
    const bool plain = isPlain(cell);
    const bool covered = cell.width == 0 && wideDrawn;  // drawn with the character before it
    if (unsure && plain) {
      row_ = column_ = -1;
      moveTo(t, c, out);
      unsure = false;
    }
    if (cell.attribute != attribute_ && !covered) setAttribute(cell.attribute, out);
    if (!plain && c >= blankedTo) {
      bool mayJoin = false;
      for (blankedTo = c; blankedTo <= to && !isPlain(row[blankedTo]); ++blankedTo)
        mayJoin = mayJoin || row[blankedTo].width == 2 || row[blankedTo].marks[0] != 0;
      if (mayJoin && unicodeGlyphs_) blankCells(t, c, blankedTo - c, out);
    }
    wideDrawn = false;
    if (plain) {
      // The run of plain cells in the colours in force, each its own glyph.
      int end = c + 1;
      while (end <= to && isPlain(row[end]) && row[end].attribute == attribute_) ++end;
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(end - c));
      char* text = out.data() + at - c;
      for (int k = c; k < end; ++k) {
        text[k] = static_cast<char>(row[k].character);
        held[k] = Shown(row[k]);
      }
      c = end - 1;
      continue;
    }
    if (covered) {
      if (!unicodeGlyphs_) out += ' ';
    } else if (cell.width == 2 && c + 1 < limit && row[c + 1].width == 0) {
      if (unicodeGlyphs_) {
        appendGlyph(cell, out);
        wideDrawn = true;
        unsure = true;
      } else {
        out += '?';
        wideDrawn = true;
      }
    } else if (cell.width != 1 || cell.character == 0) {
      out += ' ';  // a wide character without room for its right half, or a half alone
    } else if (c == columns_ - 1 && s_.autoMargins && !s_.eatNewline) {
      // The cursor leaves the last column with the character: marks sent
      // after it would go to the next row.
      appendGlyph(Cell{cell.character, cell.attribute}, out);
      unsure = unsure || unicodeGlyphs_;
    } else {
      appendGlyph(cell, out);
      unsure = unsure || unicodeGlyphs_;
    }
    held[c] = Shown(cell);
  }
  std::copy(row + from, row + to + 1, exactRow(t) + from);
  column_ = to + 1;
  if (unsure) {
    row_ = column_ = -1;
  } else if (column_ >= columns_) {
    if (!s_.autoMargins) {
      column_ = columns_ - 1;
    } else if (s_.eatNewline) {
      column_ = -1;  // waiting to wrap: a return or an address settles it
    } else {
      row_ = t + 1;
      column_ = 0;
    }
  }
}

// Blanks `count` cells from the cursor at `column` of row `row` in the
// colours in force and leaves the cursor there: erased where erasing fills
// with those colours, else written over with blanks.
void FrameWriter::blankCells(int row, int column, int count, std::string& out) {
  if (!s_.eraseCharacters.empty() && s_.backgroundErase && s_.colours >= 8) {
    appendExpanded(out, s_.eraseCharacters, count, 0);
    return;
  }
  out.append(static_cast<std::size_t>(count), ' ');
  row_ = column_ = -1;
  moveTo(row, column, out);
}

void FrameWriter::moveTo(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  // The address goes out, unless a move from where the cursor is is shorter.
  const std::size_t start = out.size();
  appendExpanded(out, s_.cursorAddress, row, column);
  const std::size_t address = out.size() - start;
  auto instead = [&](const std::string& move) {
    if (move.empty() || move.size() >= address) return;
    out.resize(start);
    out += move;
  };
  if (row_ >= 0 && column == 0) {
    if (row == row_) {
      instead(s_.carriageReturn);
    } else if (row == row_ + 1 && row_ < lines_ - 1 &&
               (regionBottom_ >= 0 ? row_ != regionBottom_ : s_.scrollRegion.empty())) {
      instead(returnNewline_);
    }
  } else if (row == row_ && column_ >= 0 && column > column_ && !s_.cursorRight.empty()) {
    instead(expand(s_.cursorRight, column - column_, 0));
  }
  row_ = row;
  column_ = column;
}

void FrameWriter::setAttribute(std::uint16_t attribute, std::string& out) {
  if (attribute == attribute_) return;
  if (attribute > 0xFF) {
    out += s_.attributesOff;
    attribute_ = attribute;
    return;
  }
  // What the attribute looks like on this terminal.
  struct Look {
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false;
  };
  auto lookOf = [&](std::uint16_t a, Look& l) {
    int f = a & 15, b = (a >> 4) & 7;
    l.blink = a & 0x80;
    if (s_.colours >= 16) {
      l.fg = kCgaToAnsi[f & 7] + (f >= 8 ? 8 : 0);
      l.bg = kCgaToAnsi[b];
    } else if (s_.colours >= 8) {
      l.fg = kCgaToAnsi[f & 7];
      l.bg = kCgaToAnsi[b];
      l.bold = f >= 8;
    } else {
      l.reverse = b != 0;
      l.bold = f >= 8;
    }
  };
  Look want, have;
  lookOf(attribute, want);
  bool reset = attribute_ > 0xFF;
  if (!reset) {
    lookOf(attribute_, have);
    reset = (have.bold && !want.bold) || (have.blink && !want.blink) || (have.reverse && !want.reverse);
  }
  if (reset) have = Look{};
  if (ansiColours_) {
    // One SGR sequence, its parameters appended as they are decided.
    out += "\x1b[";
    const std::size_t first = out.size();
    auto add = [&](std::string_view s) {
      if (out.size() != first) out += ';';
      out += s;
    };
    if (reset) out += '0';
    if (want.bold && !have.bold) add("1");
    if (want.blink && !have.blink) add("5");
    if (want.fg != have.fg) add(colourString(true, want.fg));
    if (want.bg != have.bg) add(colourString(false, want.bg));
    out += 'm';
  } else {
    if (reset) out += s_.attributesOff;
    if (want.bold && !have.bold) out += s_.bold;
    if (want.blink && !have.blink) out += s_.blink;
    if (want.reverse && !have.reverse) out += s_.reverse;
    if (s_.colours >= 8) {
      if (want.fg != have.fg) out += colourString(true, want.fg);
      if (want.bg != have.bg) out += colourString(false, want.bg);
    }
  }
  attribute_ = attribute;
}

const std::string& FrameWriter::colourString(bool foreground, int colour) {
  const int slot = (foreground ? 0 : 16) + (colour & 15);
  std::string& s = colourStrings_[static_cast<std::size_t>(slot)];
  if (s.empty()) {
    s = expandCapability(foreground ? s_.foreground : s_.background, colour & 15);
    if (ansiColours_) s = sgrParameters(s);
  }
  return s;
}

void FrameWriter::placeCursor(const Frame& f, std::string& out) {
  if (f.cursorLine >= 0 && f.cursorLine < rows_ && f.cursorColumn >= 0 && f.cursorColumn < width_) {
    moveTo(f.cursorLine, f.cursorColumn, out);
    if (cursorState_ != CursorState::Shown) out += s_.cursorShown;
    cursorState_ = CursorState::Shown;
  } else {
    if (cursorState_ != CursorState::Hidden) out += s_.cursorHidden;
    cursorState_ = CursorState::Hidden;
  }
}

}  // namespace dolv
