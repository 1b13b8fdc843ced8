// A small xterm-like terminal for the frame writer's tests. It takes the bytes
// a writer sends and keeps the screen they make: cursor addressing, the scroll
// region, scrolling by line feed, reverse index and SU/SD, erasing with or
// without the colours in force (bce), auto margins with or without the
// eat-newline glitch, SGR colours and UTF-8 text with wide characters (two
// cells, the second holding character 0) and combining marks (kept with the
// cell they follow), widths counted one code point at a time as the
// terminals measured here count them. Any byte or sequence it does
// not know, a colour the terminal does not have, a cursor move off the screen
// or a sequence cut off at the end of an update is recorded as an error: a
// stray control code from a cell's contents must never reach a real terminal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/unicode.h"

namespace dolv {

struct VtProfile {
  int colours = 256;  // below 8: monochrome, no colour sequence is known
  bool backgroundErase = true;
  bool autoMargins = true;
  bool eatNewline = true;
  bool utf8 = true;  // otherwise only bytes below 128 are text
  bool scrollRegion = true;  // csr: without it the region is always the whole screen
  char32_t narrowWide = 0;   // a wide character this terminal counts as one cell (a width disagreement)
  // An emoji after a zero-width joiner joins the character before it and
  // takes no cell, as tmux 3.3a draws a ZWJ sequence (a family in 2 cells).
  bool joinsZwjSequences = false;
};

inline constexpr int kVtDefault = -1;  // the terminal's own foreground or background

struct VtCell {
  char32_t character = ' ';  // 0: the right half of the wide character before it
  int foreground = kVtDefault, background = kVtDefault;
  bool bold = false, blink = false, reverse = false;
  char32_t marks[2] = {};
};

// Bytes as C-like text: ESC as \E, other controls and high bytes in hex.
inline std::string vtEscaped(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b == 0x1b) out += "\\E";
    else if (b >= 0x20 && b < 0x7f && b != '\\') out += static_cast<char>(b);
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

class VtEmulator {
 public:
  // One call of scroll(), with both rows inclusive and counted from 0.
  struct Scroll {
    int top, bottom, lines;  // lines > 0: up (text moves towards row 0)
  };

  // The screen starts blank in default colours, with the region covering all of it.
  VtEmulator(int lines, int columns, VtProfile profile)
      : lines_(lines), columns_(columns), p_(profile),
        cells_(static_cast<std::size_t>(lines) * columns), bottom_(lines - 1) {}

  // Interprets one update; after an error the rest is ignored.
  void feed(std::string_view bytes) {
    // The index is local, so no partial sequence carries over: one split between two calls is an
    // error.
    std::size_t i = 0;
    while (i < bytes.size() && error_.empty()) i = step(bytes, i);
  }

  const std::string& error() const { return error_; }
  // Counts from 0 and checks no bounds; the caller must stay on the screen.
  const VtCell& at(int row, int column) const { return cells_[static_cast<std::size_t>(row) * columns_ + column]; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  int regionTop() const { return top_; }
  int regionBottom() const { return bottom_; }
  bool attributesDefault() const {
    return pen_.foreground == kVtDefault && pen_.background == kVtDefault && !pen_.bold && !pen_.blink &&
           !pen_.reverse;
  }
  const std::vector<Scroll>& scrolls() const { return scrolls_; }

  // What another program may leave behind: text everywhere, colours in force,
  // a scroll region, the cursor anywhere.
  void scribble(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int colours = p_.colours >= 8 ? 8 : 0;
    auto colour = [&] { return colours ? pick(colours) : kVtDefault; };
    // Characters run from '!' to 'z', never a space, so a cell that was not cleared differs from a
    // blank one.
    for (auto& c : cells_) c = VtCell{static_cast<char32_t>('!' + pick(90)), colour(), colour(), pick(2) == 0, false, false};
    pen_ = VtCell{' ', colour(), colour(), pick(2) == 0, pick(2) == 0, pick(2) == 0};
    if (p_.scrollRegion) {
      // Needs at least two lines, since pick(0) would divide by zero. With 24 lines top_ is 0 to
      // 11 and bottom_ is top_ + 1 to 23, so the region has two rows or more.
      top_ = pick(lines_ / 2);
      bottom_ = top_ + 1 + pick(lines_ - top_ - 1);
    }
    row_ = pick(lines_);
    column_ = pick(columns_);
    wrapPending_ = false;
    cursorVisible_ = pick(2) == 0;
  }

 private:
  // Keeps only the first error. The message shows up to 12 bytes before the position, then "[*]",
  // then up to 12 from it on.
  void fail(std::string_view bytes, std::size_t at, const std::string& why) {
    if (!error_.empty()) return;
    std::size_t from = at > 12 ? at - 12 : 0;
    error_ = why + " at byte " + std::to_string(at) + " (cursor " + std::to_string(row_) + "," +
             std::to_string(column_) + "), near \"" + vtEscaped(bytes.substr(from, at - from)) + "[*]" +
             vtEscaped(bytes.substr(at, 12)) + "\"";
  }

  VtCell& cell(int row, int column) { return cells_[static_cast<std::size_t>(row) * columns_ + column]; }
  // Takes over the pen's background at most; foreground, bold, blink and reverse do not reach
  // erased cells.
  VtCell blank() const {
    VtCell c;
    if (p_.backgroundErase) c.background = pen_.background;
    return c;
  }

  // Moves rows top..bottom by `n` (> 0 up, < 0 down); rows that come in are blank.
  void scroll(int top, int bottom, int n) {
    scrolls_.push_back({top, bottom, n});
    // Rows overwrite each other while moving, so the sources are read from a copy. With top 2,
    // bottom 5 and n 1, row 2 takes row 3, and row 5 would need row 6, outside the region, so it
    // becomes blank.
    std::vector<VtCell> old(cells_.begin() + static_cast<std::ptrdiff_t>(top) * columns_,
                            cells_.begin() + static_cast<std::ptrdiff_t>(bottom + 1) * columns_);
    for (int r = top; r <= bottom; ++r) {
      int from = r + n;
      for (int c = 0; c < columns_; ++c)
        cell(r, c) = (from >= top && from <= bottom) ? old[static_cast<std::size_t>(from - top) * columns_ + c] : blank();
    }
  }

  // Keeps the column. On the region's last row the region scrolls; on the screen's last row below
  // the region nothing moves.
  void lineFeed() {
    wrapPending_ = false;
    if (row_ == bottom_) scroll(top_, bottom_, 1);
    else if (row_ < lines_ - 1) ++row_;
  }

  // Writing over half of a wide character blanks its other half, as xterm does.
  void splitWide(int column) {
    if (cell(row_, column).character == 0 && column > 0) cell(row_, column - 1) = blank();
    if (column + 1 < columns_ && cell(row_, column + 1).character == 0) cell(row_, column + 1) = blank();
  }

  bool print(char32_t character) {
    const int width = character == p_.narrowWide && character ? 1 : text::displayWidth(character);
    const bool joined = p_.joinsZwjSequences && afterJoiner_ && width == 2;
    afterJoiner_ = character == 0x200D;
    if (width < 0) return false;
    if (joined) return true;  // drawn with the cluster before it
    if (width == 0) {
      // A mark goes with the character before the cursor.
      int c = wrapPending_ ? column_ : column_ - 1;
      if (c >= 0 && cell(row_, c).character == 0) --c;
      if (c < 0) return false;
      char32_t* marks = cell(row_, c).marks;
      if (marks[0] && marks[1]) return false;
      marks[marks[0] ? 1 : 0] = character;
      return true;
    }
    if (wrapPending_) {
      column_ = 0;
      lineFeed();
    }
    if (width == 2 && column_ == columns_ - 1) return false;  // a real terminal would wrap it
    VtCell c = pen_;
    c.character = character;
    splitWide(column_);
    cell(row_, column_) = c;
    if (width == 2) {
      splitWide(column_ + 1);
      c.character = 0;
      cell(row_, ++column_) = c;
    }
    if (column_ < columns_ - 1) {
      ++column_;
    } else if (!p_.autoMargins) {
    } else if (p_.eatNewline) {
      wrapPending_ = true;
    } else {
      // Without the glitch the cursor moves on at once; on the last row the
      // whole screen scrolls, whatever the region.
      column_ = 0;
      if (row_ == bottom_) scroll(top_, bottom_, 1);
      else if (row_ == lines_ - 1) scroll(0, lines_ - 1, 1);
      else ++row_;
    }
    return true;
  }

  std::size_t step(std::string_view s, std::size_t i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) afterJoiner_ = false;
    if (b == 0x1b) return escape(s, i);
    if (b == '\r') {
      column_ = 0;
      wrapPending_ = false;
      return i + 1;
    }
    if (b == '\n') {
      lineFeed();
      return i + 1;
    }
    if (b < 0x20 || b == 0x7f) {
      fail(s, i, "control byte");
      return s.size();
    }
    if (b < 0x80) {
      print(b);
      return i + 1;
    }
    if (!p_.utf8) {
      fail(s, i, "byte above 127 on an ASCII terminal");
      return s.size();
    }
    int length = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
    if (length == 0 || i + length > s.size()) {
      fail(s, i, "bad UTF-8 lead byte or sequence cut off");
      return s.size();
    }
    char32_t cp = b & (0x7f >> length);
    for (int k = 1; k < length; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xc0) != 0x80) {
        fail(s, i, "bad UTF-8 continuation");
        return s.size();
      }
      cp = (cp << 6) | (t & 0x3f);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp < 0xa0) {
      fail(s, i, "overlong, surrogate or C1 code in UTF-8");
      return s.size();
    }
    if (!print(cp)) {
      fail(s, i, "a character with no width here, a mark with no character, or a wide one in the last column");
      return s.size();
    }
    return i + length;
  }

  std::size_t escape(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size()) {
      fail(s, i, "escape cut off");
      return s.size();
    }
    char kind = s[i + 1];
    // Reverse index: one row up, or on the region's first row a scroll down that brings in a blank
    // row.
    if (kind == 'M') {
      wrapPending_ = false;
      if (row_ == top_) scroll(top_, bottom_, -1);
      else if (row_ > 0) --row_;
      return i + 2;
    }
    // Only the ASCII set is accepted, and selecting it changes no state.
    if (kind == '(') {
      if (i + 2 < s.size() && s[i + 2] == 'B') return i + 3;
      fail(s, i, "unknown character set");
      return s.size();
    }
    if (kind != '[') {
      fail(s, i, "unknown escape");
      return s.size();
    }
    std::size_t j = i + 2;
    bool privateMode = j < s.size() && s[j] == '?';
    if (privateMode) ++j;
    // -1 marks an omitted parameter, so "\E[;5H" gives {-1, 5}.
    std::vector<int> params{-1};
    for (; j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';'); ++j) {
      // max(0, ...) turns the -1 mark into 0 before the first digit, and the cap keeps a long run
      // of digits from overflowing int.
      if (s[j] == ';') params.push_back(-1);
      else params.back() = std::min(99999, std::max(0, params.back()) * 10 + (s[j] - '0'));
    }
    if (j >= s.size()) {
      fail(s, i, "control sequence cut off");
      return s.size();
    }
    if (!csi(s, i, privateMode, s[j], params)) return s.size();
    return j + 1;
  }

  bool csi(std::string_view s, std::size_t at, bool privateMode, char final, const std::vector<int>& p) {
    auto arg = [&](std::size_t k, int otherwise) { return k < p.size() && p[k] > 0 ? p[k] : otherwise; };
    auto refuse = [&](const char* why) {
      fail(s, at, why);
      return false;
    };
    if (privateMode) {
      if (final != 'h' && final != 'l') return refuse("unknown private mode sequence");
      for (int mode : p) {
        if (mode == 25) cursorVisible_ = final == 'h';
        else if (mode != 12) return refuse("unknown private mode");
      }
      return true;
    }
    if (final != 'm' && p.size() > 2) return refuse("too many parameters");
    switch (final) {
      case 'H': {
        int r = arg(0, 1), c = arg(1, 1);
        if (r > lines_ || c > columns_) return refuse("cursor address off the screen");
        row_ = r - 1;
        column_ = c - 1;
        wrapPending_ = false;
        return true;
      }
      case 'r': {
        if (!p_.scrollRegion) return refuse("scroll region on a terminal without one");
        int t = arg(0, 1), b = arg(1, lines_);
        if (t >= b || b > lines_) return refuse("bad scroll region");
        top_ = t - 1;
        bottom_ = b - 1;
        row_ = column_ = 0;
        wrapPending_ = false;
        return true;
      }
      case 'S':
      case 'T':
        if (p.size() > 1) return refuse("too many parameters");
        scroll(top_, bottom_, std::min(arg(0, 1), bottom_ - top_ + 1) * (final == 'S' ? 1 : -1));
        return true;
      case 'C': {
        if (p.size() > 1) return refuse("too many parameters");
        int c = column_ + arg(0, 1);
        if (c >= columns_) return refuse("cursor moved past the last column");
        column_ = c;
        wrapPending_ = false;
        return true;
      }
      case 'K':
        if (p.size() > 1 || p[0] > 0) return refuse("unknown erase in line");
        if (cell(row_, column_).character == 0) return refuse("erase from the right half of a wide character");
        for (int c = column_; c < columns_; ++c) cell(row_, c) = blank();
        wrapPending_ = false;
        return true;
      case 'X': {
        // Erase characters: the cursor stays; a wide character cut is blanked whole.
        if (p.size() > 1) return refuse("too many parameters");
        const int end = std::min(column_ + arg(0, 1), columns_);
        splitWide(column_);
        splitWide(end - 1);
        for (int c = column_; c < end; ++c) cell(row_, c) = blank();
        wrapPending_ = false;
        return true;
      }
      case 'J':
        if (p.size() > 1 || p[0] != 2) return refuse("unknown erase in display");
        for (auto& c : cells_) c = blank();
        return true;
      case 'm':
        return sgr(s, at, p);
      default:
        return refuse("unknown control sequence");
    }
  }

  // Applies parameters from left to right, so those before a refused one have already changed the
  // pen.
  bool sgr(std::string_view s, std::size_t at, const std::vector<int>& p) {
    auto refuse = [&](const char* why) {
      fail(s, at, why);
      return false;
    };
    // The index must lie below the profile's colour count: 90 gives 90 - 82 = 8, which an 8-colour
    // terminal refuses and a 16-colour one takes.
    auto colour = [&](int c, int& to) {
      if (c >= p_.colours) return false;
      to = c;
      return true;
    };
    for (std::size_t k = 0; k < p.size(); ++k) {
      // An omitted parameter counts as 0, so a bare "\E[m" resets the whole pen.
      int v = p[k] < 0 ? 0 : p[k];
      if (v == 0) pen_ = VtCell{};
      else if (v == 1) pen_.bold = true;
      else if (v == 5) pen_.blink = true;
      else if (v == 7) pen_.reverse = true;
      else if (v == 22) pen_.bold = false;
      else if (v == 25) pen_.blink = false;
      else if (v == 27) pen_.reverse = false;
      else if (v == 39) pen_.foreground = kVtDefault;
      else if (v == 49) pen_.background = kVtDefault;
      else if (v >= 30 && v <= 37) { if (!colour(v - 30, pen_.foreground)) return refuse("colour the terminal lacks"); }
      else if (v >= 40 && v <= 47) { if (!colour(v - 40, pen_.background)) return refuse("colour the terminal lacks"); }
      else if (v >= 90 && v <= 97) { if (!colour(v - 82, pen_.foreground)) return refuse("colour the terminal lacks"); }
      else if (v >= 100 && v <= 107) { if (!colour(v - 92, pen_.background)) return refuse("colour the terminal lacks"); }
      else if (v == 38 || v == 48) {
        // Indexed colour takes three parameters, as in 38;5;208.
        if (k + 2 >= p.size() || p[k + 1] != 5 || p[k + 2] < 0 || p[k + 2] > 255) return refuse("bad indexed colour");
        if (!colour(p[k + 2], v == 38 ? pen_.foreground : pen_.background)) return refuse("colour the terminal lacks");
        // Skips the 5 and the index, which would otherwise be read as blink and another attribute.
        k += 2;
      } else {
        return refuse("unknown graphic rendition");
      }
    }
    return true;
  }

  int lines_, columns_;
  VtProfile p_;
  std::vector<VtCell> cells_;
  VtCell pen_;
  int top_ = 0, bottom_;
  int row_ = 0, column_ = 0;
  bool wrapPending_ = false;
  bool afterJoiner_ = false;  // the last character printed was a zero-width joiner
  bool cursorVisible_ = true;
  std::vector<Scroll> scrolls_;
  // Empty until the first error. Nothing clears it, so later updates are ignored as well.
  std::string error_;
};

}  // namespace dolv
