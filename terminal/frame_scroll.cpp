// The frame writer's scrolls: finding the shift that makes the terminal's
// text rows those of the frame (by row hashes) and letting the terminal
// move them, blanking a page's rows with one scroll, and the scroll region.
#include <algorithm>
#include <cstring>
#include <string>

#include "terminal/capability.h"
#include "terminal/frame_writer.h"

namespace dolv {

namespace {

// A cell's two words (a cell has no padding) mixed in as one; a hash only
// proposes a scroll, the rows are compared cell by cell when they are
// written.
std::uint64_t rowHash(const Cell* cells, int width) {
  std::uint64_t h = 1469598103934665603ull;
  for (int c = 0; c < width; ++c) {
    std::uint64_t word[2];
    std::memcpy(word, &cells[c], sizeof word);
    h = (h ^ word[0] ^ (word[1] << 17 | word[1] >> 47)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  return h;
}

}  // namespace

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
    // Mostly different: fewer than half of its cells are there already. A
    // row known exactly is compared as frame cells.
    const Cell* exact = exact_[static_cast<std::size_t>(t)] ? exactRow(t) : nullptr;
    const Cell* row = frameRow(f, t);
    int same = 0;
    for (int c = 0; c < width_ && same < width_ / 2; ++c)
      same += exact ? dolv::sameCell(exact[c], row[c]) : sameCell(f, t, c);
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

}  // namespace dolv
