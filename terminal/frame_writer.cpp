#include "terminal/frame_writer.h"

#include <term.h>

#include <algorithm>
#include <cstring>

#include "text/cp437.h"

// term.h defines macros named after capabilities; none may leak below.
#undef lines
#undef columns
#undef newline

namespace dolv {

namespace {

constexpr int kCgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Equal cells between two changed stretches of a row are sent again rather
// than jumped over when there are fewer than this many.
constexpr int kRewriteGap = 5;

void appendNumber(std::string& out, int n) {
  char digits[12];
  int length = 0;
  unsigned v = n < 0 ? 0u : static_cast<unsigned>(n);
  do {
    digits[length++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (length) out += digits[--length];
}

// The ECMA-48 forms most terminals describe themselves with, expanded here
// without the terminfo interpreter: "ESC [ p1+1 ; p2+1 final" (cursor
// address, scroll region) and "ESC [ p1 final".
enum class Form { Other, TwoParameters, OneParameter };

Form formOf(const std::string& format, char* final) {
  if (format.size() == 16 && format.compare(0, 15, "\x1b[%i%p1%d;%p2%d") == 0) {
    *final = format[15];
    return Form::TwoParameters;
  }
  if (format.size() == 8 && format.compare(0, 6, "\x1b[%p1%") == 0 && format[6] == 'd') {
    *final = format[7];
    return Form::OneParameter;
  }
  return Form::Other;
}

// Appends the expanded format to `out`, as the writer sends it.
void appendExpanded(std::string& out, const std::string& format, int p1, int p2) {
  char final = 0;
  switch (formOf(format, &final)) {
    case Form::TwoParameters:
      out += "\x1b[";
      // A cursor address may leave out a column of 1, and then a row of 1.
      if (final != 'H' || p1 || p2) appendNumber(out, p1 + 1);
      if (final != 'H' || p2) {
        out += ';';
        appendNumber(out, p2 + 1);
      }
      out += final;
      return;
    case Form::OneParameter:
      out += "\x1b[";
      if (p1 != 1) appendNumber(out, p1);
      out += final;
      return;
    case Form::Other:
      break;
  }
  out += expandCapability(format, p1, p2);
}

std::string expand(const std::string& format, int p1, int p2) {
  std::string out;
  appendExpanded(out, format, p1, p2);
  return out;
}

// The parameters of a lone SGR sequence ("\E[33m" gives "33"); empty when
// the string is something else.
std::string sgrParameters(const std::string& s) {
  if (s.size() < 4 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return {};
  std::string p = s.substr(2, s.size() - 3);
  if (p.find_first_not_of("0123456789;") != std::string::npos) return {};
  return p;
}

// One word per cell (its marks only where it has some); a hash only
// proposes a scroll, the rows are compared cell by cell when they are
// written.
std::uint64_t rowHash(const Cell* cells, int width) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&](std::uint64_t word) {
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  };
  for (int c = 0; c < width; ++c) {
    const Cell& cell = cells[c];
    mix(std::uint64_t{cell.character} | std::uint64_t{cell.attribute} << 32 | std::uint64_t{cell.width} << 40);
    if (cell.marks[0]) mix(std::uint64_t{cell.marks[0]} | std::uint64_t{cell.marks[1]} << 32 | 1ull << 63);
  }
  return h;
}

// Whether `c` may go to a UTF-8 terminal as itself: a scalar value that is
// no control character (C0, DEL, C1).
bool sendable(char32_t c) {
  return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
}

}  // namespace

std::string withoutPadding(std::string_view capability) {
  std::string out;
  out.reserve(capability.size());
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      std::size_t end = capability.find('>', i + 2);
      if (end != std::string_view::npos &&
          capability.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") == std::string_view::npos &&
          end > i + 2) {
        i = end;
        continue;
      }
    }
    out += capability[i];
  }
  return out;
}

std::string expandCapability(const std::string& format, int p1, int p2) {
  if (format.empty()) return {};
  const char* s = ::tiparm(format.c_str(), p1, p2);
  return s ? std::string(s) : std::string();
}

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
  char final = 0;
  if (formOf(s_.scrollRegion, &final) == Form::TwoParameters && final == 'r')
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

// The frame's damage record when it can stand for the comparison: the
// terminal holds the frame before it exactly, the moved band is the text
// rows, and every row that came into the band is among the changed ones.
const ScreenDamage* FrameWriter::usableDamage(const Frame& f, int rows) const {
  if (!f.damage || !f.damage->known || rows != heldRows_) return nullptr;
  const ScreenDamage& d = *f.damage;
  if (d.scroll == 0) return &d;
  const int top = f.textTop;
  const int bottom = std::min({f.textBottom, f.shown - 1, rows_ - 1});
  const int n = d.scroll > 0 ? d.scroll : -d.scroll;
  if (d.scrollTop != top || d.scrollBottom != bottom || top < 0 || n > bottom - top) return nullptr;
  const bool incoming = d.scroll > 0 ? d.rowsChanged(bottom - n + 1, bottom) : d.rowsChanged(top, top + n - 1);
  return incoming ? &d : nullptr;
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
}

void FrameWriter::setRegion(int top, int bottom, std::string& out) {
  if (top == regionTop_ && bottom == regionBottom_) return;
  out += expand(s_.scrollRegion, top, bottom);
  regionTop_ = top;
  regionBottom_ = bottom;
  row_ = column_ = -1;  // the region change may home the cursor
}

// When the text rows of the frame are those on the terminal moved up or
// down, the terminal moves them itself and only the rows that came in are
// sent. Returns the rows moved up (negative: down), 0 when nothing moved.
int FrameWriter::scrollText(const Frame& f, std::string& out) {
  if (s_.scrollRegion.empty()) return 0;
  const int top = f.textTop;
  const int bottom = std::min({f.textBottom, f.shown - 1, rows_ - 1});
  const int height = bottom - top + 1;
  if (top < 0 || height < 3) return 0;
  // Rows the damage record leaves unchanged, where nothing moved, are what
  // the terminal holds.
  const bool stayed = damage_ && damage_->scroll == 0;
  bool anyChanged = false;
  for (int t = top; t <= bottom && !anyChanged; ++t)
    anyChanged = !(stayed && unchangedRow(t)) && !knownSame(f, t) && !sameRow(f, t);
  if (!anyChanged) return 0;
  std::uint64_t* wanted = wanted_.data();
  std::uint64_t* held = heldNow_.data();
  // A row that only moved has the hash of the row it came from (held_ holds
  // the frame before's hashes).
  const int came = damage_ ? damage_->scroll : 0;
  for (int t = top; t <= bottom; ++t) {
    const int from = t + came;
    if (unchangedRow(t) && heldKnown_[static_cast<std::size_t>(from)])
      wanted[t] = held_[static_cast<std::size_t>(from)];
    else
      wanted[t] = rowHash(frameRow(f, t), width_);
  }
  for (int t = top; t <= bottom; ++t) {
    const auto at = static_cast<std::size_t>(t);
    held[t] = heldKnown_[at] ? held_[at] : shownRowHash(t, ~wanted[t]);
  }
  wantedKnown_ = true;
  wantedBottom_ = bottom;
  // Rows whose row `shift` below lies outside the band change, whatever
  // they hold.
  auto changedRows = [&](int shift) {
    const int first = std::max(top, top - shift), last = std::min(bottom, bottom - shift);
    int changed = height - (last - first + 1);
    for (int t = first; t <= last; ++t) changed += held[t + shift] != wanted[t];
    return changed;
  };
  // Rows all alike (a screen just cleared) cannot be moved into a better
  // place: a shift by k rows changes the k rows that come in, at least as
  // many as it keeps from changing.
  auto heldAlike = [&] {
    for (int t = top + 1; t <= bottom; ++t)
      if (held[t] != held[top]) return false;
    return true;
  };
  // A shift by k rows brings in k rows at least, so once the best so far
  // changes no more than k rows, no longer shift can do better.
  const int unmoved = changedRows(0);
  int best = 0, bestChanged = unmoved;
  for (int k = 1; k < height && k < bestChanged; ++k) {
    if (k == 2 && best == 0 && heldAlike()) break;
    for (int shift : {k, -k}) {
      int changed = changedRows(shift);
      if (changed < bestChanged) {
        best = shift;
        bestChanged = changed;
      }
    }
  }
  if (best == 0 || unmoved - bestChanged < 2) return 0;

  // The rows that come in are blank in the colours in force (or the
  // terminal's own): take those of the first incoming row's blanks.
  const int firstIn = best > 0 ? bottom - best + 1 : top;
  const Cell& sample = frameRow(f, firstIn)[width_ - 1];
  std::uint16_t fill = kDefaultColours;
  if (erasesInColours()) {
    setAttribute(sample.attribute, out);
    fill = attribute_;
  } else if (s_.backgroundErase) {
    setAttribute(kDefaultColours, out);  // nothing coloured past the frame's columns
  }
  setRegion(top, bottom, out);
  const int n = best > 0 ? best : -best;
  if (best > 0) {
    if (n == 1 || s_.scrollForward.empty()) {
      moveTo(bottom, column_ >= 0 && row_ == bottom ? column_ : 0, out);
      for (int i = 0; i < n; ++i) out += s_.newline;
    } else {
      out += expand(s_.scrollForward, n, 0);
    }
  } else {
    if (n == 1 || s_.scrollReverse.empty()) {
      if (s_.reverseIndex.empty()) return 0;
      moveTo(top, column_ >= 0 && row_ == top ? column_ : 0, out);
      for (int i = 0; i < n; ++i) out += s_.reverseIndex;
    } else {
      out += expand(s_.scrollReverse, n, 0);
    }
  }
  // The terminal's rows moved by `best`: the model's move the same way, by
  // turning the rows' places round; the rows that went out come in blank.
  const int firstNew = best > 0 ? bottom + 1 - n : top;
  const auto band = slot_.begin() + top, bandEnd = slot_.begin() + bottom + 1;
  const auto exactBand = exact_.begin() + top, exactEnd = exact_.begin() + bottom + 1;
  if (best > 0) {
    std::rotate(band, band + n, bandEnd);
    std::rotate(exactBand, exactBand + n, exactEnd);
  } else {
    std::rotate(band, bandEnd - n, bandEnd);
    std::rotate(exactBand, exactEnd - n, exactEnd);
  }
  for (int t = firstNew; t < firstNew + n; ++t) noteBlankRow(t, fill);
  return best;
}

// A frame that changes most text rows (a page) starts by blanking them all
// with one scroll of the whole text region, so each row then costs only its
// text. Returns whether it did.
bool FrameWriter::clearTextRows(const Frame& f, std::string& out) {
  if (!erasesInColours() || s_.scrollForward.empty() || s_.scrollRegion.empty()) return false;
  const int top = f.textTop;
  const int bottom = std::min({f.textBottom, f.shown - 1, rows_ - 1});
  if (top < 0 || bottom - top + 1 < 4) return false;
  const std::uint8_t fill = frameRow(f, bottom)[width_ - 1].attribute;
  // Rows that show blanks in those colours already (a screen just cleared)
  // need no blanking. A row known exactly is compared as frame cells; any
  // other holds a cell no frame has.
  fillCells(blankRow_.data(), blankRow_.size(), Cell{U' ', fill});
  bool blank = true;
  for (int t = top; t <= bottom && blank; ++t)
    blank = exact_[static_cast<std::size_t>(t)] && sameCells(blankRow_.data(), exactRow(t), blankRow_.size());
  if (blank) return false;
  int rewritten = 0;
  for (int t = top; t <= bottom; ++t) {
    const Cell& last = frameRow(f, t)[width_ - 1];
    if (last.character != U' ' || last.attribute != fill) continue;
    // Mostly different: fewer than half of its cells are there already.
    int same = 0;
    for (int c = 0; c < width_ && same < width_ / 2; ++c) same += sameCell(f, t, c);
    if (same < width_ / 2) ++rewritten;
  }
  if (rewritten * 2 < bottom - top + 1) return false;
  setAttribute(fill, out);
  setRegion(top, bottom, out);
  out += expand(s_.scrollForward, bottom - top + 1, 0);
  for (int t = top; t <= bottom; ++t) noteBlankRow(t, fill);
  return true;
}

// The hash rowHash gives the row as a frame row; `unknown` when a cell of it
// holds no frame cell.
std::uint64_t FrameWriter::shownRowHash(int row, std::uint64_t unknown) const {
  if (!exact_[static_cast<std::size_t>(row)]) return unknown;
  return rowHash(exactRow(row), width_);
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
  int first = 0;
  if (exact)
    first = static_cast<int>(
        std::mismatch(row, row + width, exact, [](const Cell& a, const Cell& b) { return dolv::sameCell(a, b); }).first -
        row);
  while (first < width && same(first)) ++first;
  if (first == width) return;
  // Cell `first` differs, so the search from the end stops at it.
  int last = width - 1;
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
  bool unsure = false;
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
