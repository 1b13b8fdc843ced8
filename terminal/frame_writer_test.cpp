#include "terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "text/cp437.h"
#include "text/unicode.h"
#include "terminal/vt_emulator_testing.h"

namespace dolv {
namespace {

TerminalStrings xterm256() {
  TerminalStrings s;
  s.clearScreen = "\033[H\033[2J";
  s.clearToEnd = "\033[K";
  s.attributesOff = "\033(B\033[m";
  s.bold = "\033[1m";
  s.blink = "\033[5m";
  s.reverse = "\033[7m";
  s.cursorHidden = "\033[?25l";
  s.cursorShown = "\033[?12l\033[?25h";
  s.reverseIndex = "\033M";
  s.cursorAddress = "\033[%i%p1%d;%p2%dH";
  s.scrollRegion = "\033[%i%p1%d;%p2%dr";
  s.scrollForward = "\033[%p1%dS";
  s.scrollReverse = "\033[%p1%dT";
  s.cursorRight = "\033[%p1%dC";
  s.eraseCharacters = "\033[%p1%dX";
  s.foreground = "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  s.background = "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  s.colours = 256;
  s.backgroundErase = true;
  return s;
}

// The writer and the emulator are both set up from the same case, so they agree on what the
// terminal can do.
struct TerminalCase {
  const char* name;
  TerminalStrings strings;
  bool utf8;
  // Whether the emulator supports a scroll region follows from the scrollRegion string. A case
  // that clears that string therefore also gets a terminal without regions.
  VtProfile profile() const {
    return {strings.colours, strings.backgroundErase, strings.autoMargins, strings.eatNewline, utf8,
            !strings.scrollRegion.empty()};
  }
};

// Each variant starts from a fresh copy of the xterm strings and takes something away, so a
// failure that shows under one name points to the capability missing there.
std::vector<TerminalCase> terminals() {
  TerminalStrings noBce = xterm256();
  noBce.backgroundErase = false;
  TerminalStrings eight = xterm256();
  eight.colours = 8;
  // Plain 3x and 4x codes without the branches above: colour 4 becomes "\033[34m". wanted() asks
  // for colours 0 to 7 here, so one digit is enough.
  eight.foreground = "\033[3%p1%dm";
  eight.background = "\033[4%p1%dm";
  TerminalStrings mono = xterm256();
  mono.colours = 0;
  mono.foreground.clear();
  mono.background.clear();
  mono.backgroundErase = false;
  TerminalStrings noGlitch = xterm256();
  noGlitch.eatNewline = false;
  TerminalStrings noRegion = xterm256();
  // The scroll strings go together with the region, but reverseIndex stays.
  noRegion.scrollRegion.clear();
  noRegion.scrollForward.clear();
  noRegion.scrollReverse.clear();
  return {{"xterm-256color", xterm256(), true}, {"xterm-256color, ASCII glyphs", xterm256(), false},
          {"tmux-256color (no bce)", noBce, true}, {"xterm (8 colours)", eight, true},
          {"monochrome", mono, false},       {"am without xenl", noGlitch, true},
          {"no scroll region", noRegion, true}};
}

struct SizeCase {
  const char* name;
  int lines, columns, shown;  // `shown` rows of the frame; the rest stays blank
  int width = 80;             // the frame's columns
};
const SizeCase kSizes[] = {
    {"80x25", 25, 80, 25}, {"80x50", 50, 80, 50}, {"100x30", 30, 100, 25}, {"80x20 (cut)", 20, 80, 20},
    {"70x20 (narrow)", 20, 70, 20}, {"200x60 (whole window)", 60, 200, 60, 200},
    {"90x30 (model of 100)", 30, 90, 30, 100}};

// What a person sees in one cell: the colours after reverse video, with the
// terminal's own two colours kept apart; a blank shows only its background.
constexpr int kOwnForeground = kVtDefault, kOwnBackground = -2;
struct Look {
  char32_t character;  // 0: the right half of a wide character
  int foreground, background;
  bool bold, blink;
  char32_t marks[2] = {};
  bool operator==(const Look&) const = default;
};

// A space shows no ink, so its foreground, bold and blink are set to fixed values. The writer may
// then leave any foreground in force while it writes or erases blanks, but a wrong background
// still counts.
Look visible(Look l) {
  if (l.character == U' ') l.foreground = 0, l.bold = l.blink = false;
  return l;
}

Look seen(const VtCell& c) {
  Look l{c.character, c.foreground, c.background == kVtDefault ? kOwnBackground : c.background, c.bold, c.blink,
         {c.marks[0], c.marks[1]}};
  if (c.reverse) std::swap(l.foreground, l.background);
  return visible(l);
}

// CGA keeps blue in bit 0 and red in bit 2, ANSI the other way round, so 1 becomes 4 and 4 becomes
// 1. Bright colours keep their offset of 8: 12 gives 1 + 8 = 9.
int ansi(int cga) {
  constexpr int kOrder[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kOrder[cga & 7] + (cga >= 8 ? 8 : 0);
}

// The look a frame cell must have, as `character` with `marks` (a wide
// character's right half is 0); no cell (outside the frame) is a blank in
// the terminal's own colours.
Look wanted(const Cell* cell, char32_t character, const char32_t* marks, int colours) {
  if (!cell) return visible({U' ', kOwnForeground, kOwnBackground, false, false});
  int fg = cell->attribute & 15, bg = (cell->attribute >> 4) & 7;
  Look l{character, 0, 0, false, (cell->attribute & 0x80) != 0, {marks[0], marks[1]}};
  if (colours >= 16) {
    l.foreground = ansi(fg), l.background = ansi(bg);
  } else if (colours >= 8) {
    l.foreground = ansi(fg & 7), l.background = ansi(bg), l.bold = fg >= 8;
  } else {
    l.foreground = kOwnForeground, l.background = kOwnBackground, l.bold = fg >= 8;
    if (bg != 0) std::swap(l.foreground, l.background);
  }
  return visible(l);
}

// What cell `c` of row `r` shows: a wide character over its two cells where
// both are on the terminal (and the second is no unwritable bottom-right
// corner), its half alone or a wide character without room as a blank;
// marks only in UTF-8; an ASCII approximation otherwise.
Look expected(const FrameWriter::Frame& f, const TerminalCase& t, int r, int c) {
  const int width = std::min(f.width, f.columns);
  if (r >= f.shown || c >= width) return wanted(nullptr, U' ', nullptr, t.strings.colours);
  const Cell* row = f.cells + static_cast<std::ptrdiff_t>(r) * f.width;
  const bool cornerUnwritable = t.strings.autoMargins && !t.strings.eatNewline && r == f.lines - 1;
  auto drawnWide = [&](int k) {
    return k >= 0 && row[k].width == 2 && k + 1 < width && row[k + 1].width == 0 &&
           !(cornerUnwritable && k + 1 == f.columns - 1);
  };
  const char32_t none[2] = {};
  const Cell& cell = row[c];
  if (cell.width == 0 && drawnWide(c - 1))
    return wanted(&row[c - 1], t.utf8 ? U'\0' : U' ', none, t.strings.colours);
  if (cell.width != 1 && !drawnWide(c)) return wanted(&cell, U' ', none, t.strings.colours);
  if (!t.utf8)
    return wanted(&cell, cell.width == 2 ? U'?' : asciiApproximation(cell.character), none, t.strings.colours);
  // Where the cursor leaves the last column with its character, no mark follows it.
  const bool marksLost = t.strings.autoMargins && !t.strings.eatNewline && c == f.columns - 1;
  return wanted(&cell, cell.character, marksLost ? none : cell.marks, t.strings.colours);
}

// Colours are printed as the numbers compared, so bg -2 in a message means the terminal's own
// background.
std::string describe(const Look& l) {
  std::string text;
  appendUtf8(text, l.character);
  return "'" + text + "' fg " + std::to_string(l.foreground) + " bg " + std::to_string(l.background) +
         (l.bold ? " bold" : "") + (l.blink ? " blink" : "");
}

// Reads the emulator's cells, not the frame's, so a message shows what really arrived on the
// screen.
std::string rowText(const VtEmulator& vt, int row, int columns) {
  std::string text;
  for (int c = 0; c < columns; ++c) appendUtf8(text, vt.at(row, c).character);
  return text;
}

// The first way the terminal differs from the frame, or nothing. Where
// writing the last column moves the cursor on at once, the bottom-right cell
// cannot be written without scrolling the screen, so it may show anything.
std::string difference(const VtEmulator& vt, const FrameWriter::Frame& f, const TerminalCase& t) {
  const bool cornerUnwritable = t.strings.autoMargins && !t.strings.eatNewline;
  for (int r = 0; r < f.lines; ++r) {
    for (int c = 0; c < f.columns; ++c) {
      if (cornerUnwritable && r == f.lines - 1 && c == f.columns - 1) continue;
      Look want = expected(f, t, r, c), got = seen(vt.at(r, c));
      if (!(want == got)) {
        return "cell " + std::to_string(r) + "," + std::to_string(c) + " should be " + describe(want) +
               ", shows " + describe(got) + "; the row shows \"" + rowText(vt, r, f.columns) + "\"";
      }
    }
  }
  // A cursor past the terminal's last column cannot be shown: it is hidden.
  const bool onScreen = f.cursorLine >= 0 && f.cursorColumn < f.columns;
  if (onScreen && !(vt.cursorVisible() && vt.row() == f.cursorLine && vt.column() == f.cursorColumn)) {
    return "cursor should be shown at " + std::to_string(f.cursorLine) + "," + std::to_string(f.cursorColumn) +
           ", is " + (vt.cursorVisible() ? "shown" : "hidden") + " at " + std::to_string(vt.row()) + "," +
           std::to_string(vt.column());
  }
  if (!onScreen && vt.cursorVisible()) return "cursor should be hidden";
  return {};
}

// Holds a full copy of the screen, not a change to it, so steps can be left out of a list and the
// rest still make sense. The damage record is the exception: it fits only the step directly
// before, which is why replay() leaves it out.
struct Step {
  std::vector<Cell> cells;
  int cursorLine = -1, cursorColumn = 0;
  bool invalidate = false;  // invalidate() first, and another program draws over the screen
  ScreenDamage damage;      // how the cells differ from the step before
};

// Random frames the way the viewer changes them: the text scrolls by lines or
// pages, the status row changes a field, the cursor comes and goes, and now
// and then anything changes anywhere. Cells hold every byte value. Each
// step's damage record says what changed, as the console would, and now and
// then also calls unchanged rows changed or says nothing.
class FrameMaker {
 public:
  FrameMaker(unsigned seed, int shown, int width)
      : rng_(seed), shown_(shown), width_(width), cells_(static_cast<std::size_t>(shown) * width) {
    for (int r = 0; r < shown_; ++r) fillLine(r);
  }

  Step next() {
    const int top = 1, bottom = shown_ - 2;
    ScreenDamage damage;
    damage.restart();
    auto changed = [&](int r) { damage.noteRows(r, r); };
    for (int changes = 1 + pick(3); changes > 0; --changes) {
      switch (pick(10)) {
        case 0:
        case 1: {
          int k = 1 + pick(12), up = pick(2);
          std::vector<Cell> old(cells_);
          for (int r = top; r <= bottom; ++r) {
            int from = up ? r + k : r - k;
            if (from >= top && from <= bottom) std::copy_n(old.begin() + from * width_, width_, row(r));
            else fillLine(r);
          }
          damage.noteScroll(top, bottom, up ? k : -k);
          break;
        }
        case 2:
          for (int r = top; r <= bottom; ++r) fillLine(r);
          damage.noteRows(top, bottom);
          break;
        case 3:
          changed(shown_ - 1);
          if (chance(50)) {
            for (int n = 1 + pick(4); n > 0; --n) row(shown_ - 1)[pick(width_)] = randomCell();
          } else {
            int from = pick(70), attribute = randomAttribute();
            for (int c = from, end = from + 1 + pick(10); c < end; ++c)
              row(shown_ - 1)[c] = {static_cast<char32_t>(' ' + pick(95)), static_cast<std::uint8_t>(attribute)};
          }
          break;
        case 4:
          for (int n = 1 + pick(20); n > 0; --n) {
            const int r = pick(shown_);
            row(r)[pick(width_)] = randomCell();
            changed(r);
          }
          break;
        case 5: {
          const int r = pick(shown_);
          changed(r);
          Cell* cells = row(r);
          int from = pick(width_), attribute = randomAttribute();
          for (int c = from, end = std::min(width_, from + 1 + pick(30)); c < end; ++c)
            cells[c].attribute = static_cast<std::uint8_t>(attribute);
          break;
        }
        case 6:
          if (chance(30)) cursorLine_ = -1;
          else cursorLine_ = pick(shown_), cursorColumn_ = pick(width_);
          break;
        case 7:
          for (int n = 1 + pick(3); n > 0; --n) {
            const int r = pick(shown_);
            changed(r);
            Cell* cells = row(r);
            Cell blank{' ', static_cast<std::uint8_t>(chance(70) ? 0x07 : randomAttribute())};
            std::fill_n(cells, width_, blank);
          }
          break;
        case 8: {
          const int r = chance(40) ? shown_ - 1 : pick(shown_);
          changed(r);
          Cell* cells = row(r);
          for (int c = 0; c < width_; ++c)
            cells[c] = Cell{glyph(chance(20) ? pick(256) : '!' + pick(94)), cells[c].attribute};
          break;
        }
        default:
          break;
      }
    }
    if (chance(20)) changed(pick(shown_));
    if (chance(5)) damage = ScreenDamage{};
    return {cells_, cursorLine_, cursorColumn_, chance(1), damage};
  }

 private:
  // Characters of other widths: wide ones (CJK, an emoji) and a letter
  // with one or two combining marks.
  void unicodeText(Cell* cells, int length, std::uint8_t attribute) {
    static constexpr char32_t kWide[] = {U'日', U'本', U'語', U'ア', U'한', U'😀', U'Ｗ'};
    static constexpr char32_t kMarks[] = {0x0301, 0x0308, 0x0323};
    for (int c = 0; c < length;) {
      const int kind = pick(4);
      if (kind == 0 && c + 1 < length) {
        cells[c] = Cell{kWide[pick(7)], attribute, 2};
        cells[c + 1] = rightHalf(attribute);
        c += 2;
        continue;
      }
      cells[c] = Cell{kind == 1 ? U'é' : kind == 2 ? U'─' : static_cast<char32_t>('a' + pick(26)), attribute};
      if (kind == 3 && chance(50)) {
        cells[c].marks[0] = kMarks[pick(3)];
        if (chance(30)) cells[c].marks[1] = kMarks[pick(3)];
      }
      ++c;
    }
  }
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return pick(100) < percent; }
  Cell* row(int r) { return cells_.data() + static_cast<std::ptrdiff_t>(r) * width_; }
  // Every code page 437 glyph, as the console stores it.
  static char32_t glyph(int code) { return cp437ToUnicode(static_cast<std::uint8_t>(code)); }
  int randomAttribute() {
    static constexpr int kUsual[] = {0x07, 0x1e, 0x70, 0x0f, 0x4f, 0x87, 0x9f, 0x00, 0x71, 0xf0};
    return chance(70) ? kUsual[pick(10)] : pick(256);
  }
  Cell randomCell() {
    return {glyph(pick(256)), static_cast<std::uint8_t>(chance(50) ? 0x07 : randomAttribute())};
  }
  // A line of a document: words up to some length (sometimes the whole
  // width, sometimes raw bytes, sometimes wide characters and marks),
  // perhaps with a highlighted match.
  void fillLine(int r) {
    Cell* cells = row(r);
    auto base = static_cast<std::uint8_t>(chance(70) ? 0x07 : randomAttribute());
    int length = chance(15) ? width_ : pick(width_ + 1);
    bool raw = chance(15);
    if (chance(15)) {
      std::fill_n(cells, width_, Cell{U' ', base});
      unicodeText(cells, length, base);
    } else {
      for (int c = 0; c < width_; ++c) {
        char32_t ch = ' ';
        if (c < length) ch = raw ? glyph(pick(256)) : chance(15) ? U' ' : static_cast<char32_t>('a' + pick(26));
        cells[c] = {ch, base};
      }
    }
    if (chance(25)) {
      int from = pick(width_), attribute = randomAttribute();
      for (int c = from, end = std::min(width_, from + 1 + pick(12)); c < end; ++c)
        cells[c].attribute = static_cast<std::uint8_t>(attribute);
    }
  }

  std::mt19937 rng_;
  int shown_, width_;
  std::vector<Cell> cells_;
  int cursorLine_ = -1, cursorColumn_ = 0;
};

FrameWriter::Frame frameOf(const SizeCase& z, const Step& s, bool withDamage = false) {
  return {.lines = z.lines,
          .columns = z.columns,
          .cells = s.cells.data(),
          .shown = z.shown,
          .textTop = 1,
          .textBottom = z.shown - 2,
          .cursorLine = s.cursorLine,
          .cursorColumn = s.cursorColumn,
          .damage = withDamage ? &s.damage : nullptr,
          .width = z.width};
}

// As many frames of a large screen as cost the time of `frames` of 80 x 25.
int framesFor(const SizeCase& z, int frames) { return std::max(frames / 5, frames * 2000 / (z.lines * z.columns)); }

// The index and bytes mean something only when there is a fault; a clean run returns them empty.
struct Replay {
  std::string fault;  // empty: every frame was shown exactly
  std::size_t at = 0;
  std::string bytes;  // what the writer sent for that frame
};

// Runs the steps through one writer and one terminal that starts with
// another program's leftovers on it.
Replay replay(const TerminalCase& t, const SizeCase& z, const std::vector<Step>& steps) {
  FrameWriter writer(t.strings, t.utf8);
  VtEmulator vt(z.lines, z.columns, t.profile());
  vt.scribble(0);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Other programs draw only after invalidate(), since the writer cannot otherwise know that its
    // picture of the screen is stale.
    if (steps[i].invalidate) {
      writer.invalidate();
      vt.scribble(static_cast<unsigned>(i) + 1);
    }
    FrameWriter::Frame f = frameOf(z, steps[i]);
    std::string out;
    writer.update(f, out);
    vt.feed(out);
    // An emulator error wins over a cell difference: once bytes have been misread, the cells are
    // not compared.
    std::string fault = vt.error().empty() ? difference(vt, f, t) : vt.error();
    if (!fault.empty()) return {fault, i, out};
  }
  return {};
}

// The fewest steps, in their order, that still go wrong.
std::vector<Step> shrink(const TerminalCase& t, const SizeCase& z, std::vector<Step> steps) {
  // Tries to cut out runs of half the list, then a quarter, down to single steps: 8 steps are
  // tried in runs of 4, 2 and 1. A single step gives a chunk of 0 and comes back as it is.
  for (std::size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
    for (std::size_t start = 0; start < steps.size();) {
      std::vector<Step> trial(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(start));
      trial.insert(trial.end(), steps.begin() + static_cast<std::ptrdiff_t>(std::min(start + chunk, steps.size())),
                   steps.end());
      // After a successful cut start stays put, because the following steps have moved into that
      // place. Any fault counts, so the shorter list may fail in another way than the first.
      if (!trial.empty() && !replay(t, z, trial).fault.empty()) steps = std::move(trial);
      else start += chunk;
    }
  }
  return steps;
}

std::string cellsText(const Cell* cells, int width) {
  std::string text, attributes;
  for (int c = 0; c < width; ++c) {
    char hex[16];
    for (char32_t ch : {cells[c].character, cells[c].marks[0], cells[c].marks[1]}) {
      if (ch == 0 && ch != cells[c].character) continue;
      if (ch >= 0x20 && ch < 0x7f && ch != '\\') text += static_cast<char>(ch);
      else std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(ch)), text += hex;
    }
    if (cells[c].width != 1) text += cells[c].width == 2 ? "[wide]" : "[half]";
    if (c == 0 || cells[c].attribute != cells[c - 1].attribute) {
      std::snprintf(hex, sizeof hex, " %d:%02x", c, cells[c].attribute);
      attributes += hex;
    }
  }
  return "\"" + text + "\" attributes" + attributes;
}

// Each step as the rows that differ from the step before.
std::string describe(const std::vector<Step>& steps, int width) {
  const auto w = static_cast<std::size_t>(width);
  std::string out;
  const Step* before = nullptr;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    out += "  frame " + std::to_string(i) + (s.invalidate ? " after invalidate()" : "") + ", cursor " +
           (s.cursorLine < 0 ? "hidden" : std::to_string(s.cursorLine) + "," + std::to_string(s.cursorColumn)) +
           "\n";
    for (std::size_t r = 0; r < s.cells.size() / w; ++r) {
      if (before && std::equal(&s.cells[r * w], &s.cells[r * w] + w, &before->cells[r * w])) continue;
      out += "    row " + std::to_string(r) + ": " + cellsText(&s.cells[r * w], width) + "\n";
    }
    before = &s;
  }
  return out;
}

// The terminal the tests check against must itself catch what a real one
// would misread.
TEST(FrameWriterTerminal, RefusesStrayBytesAndMovesOffTheScreen) {
  // Positions in the strings count from one. The move right starts at column index 70 and goes 10
  // further, to 80, one past the last column of the 80-column emulator.
  const struct { const char* name; const char* bytes; bool utf8; bool good; } cases[] = {
      {"text, colours, address", "ab\033[0;1;5;97;44m\033[25;80Hz\r\n\033[38;5;200;48;5;17m\033(B\033[m", true, true},
      {"region, scrolls, erase", "\033[2;24r\033[3S\033[2T\033M\033[K\033[H\033[2J\033[?12l\033[?25h", true, true},
      {"UTF-8 glyph", "\xe2\x96\x88", true, true},
      {"bell", "a\007", true, false},
      {"backspace", "\b", true, false},
      {"DEL", "\x7f", true, false},
      {"escape cut off", "\033[12", true, false},
      {"unknown sequence", "\033[1J", true, false},
      {"unknown rendition", "\033[4m", true, false},
      {"row past the screen", "\033[26;1H", true, false},
      {"column past the screen", "\033[1;81H", true, false},
      {"move right past the edge", "\033[1;71H\033[10C", true, false},
      {"C1 control as UTF-8", "\xc2\x85", true, false},
      {"stray continuation byte", "\x80", true, false},
      {"high byte on an ASCII terminal", "\xe9", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VtProfile profile;
    profile.utf8 = c.utf8;
    // A new emulator for each case keeps an error from carrying over into the next one.
    VtEmulator vt(25, 80, profile);
    vt.feed(c.bytes);
    EXPECT_EQ(vt.error().empty(), c.good) << vt.error();
  }
}

TEST(FrameWriter, RandomFramesShowExactlyOnEveryTerminal) {
  constexpr int kFrames = 2000;
  unsigned seed = 1;
  for (const auto& t : terminals()) {
    for (const auto& z : kSizes) {
      SCOPED_TRACE(std::string(t.name) + ", " + z.name);
      FrameMaker maker(seed++, z.shown, z.width);
      std::vector<Step> steps;
      const int frames = framesFor(z, kFrames);
      steps.reserve(static_cast<std::size_t>(frames));
      for (int i = 0; i < frames; ++i) steps.push_back(maker.next());
      Replay first = replay(t, z, steps);
      if (first.fault.empty()) continue;
      steps.resize(first.at + 1);
      std::vector<Step> smallest = shrink(t, z, steps);
      Replay last = replay(t, z, smallest);
      ADD_FAILURE() << "seed " << seed - 1 << ", frame " << first.at << ": " << first.fault << "\nsmallest case, "
                    << smallest.size() << " frames, fails at frame " << last.at << ": " << last.fault << "\n"
                    << describe(smallest, z.width) << "  bytes sent for the last frame: \"" << vtEscaped(last.bytes)
                    << "\"";
    }
  }
}

// The damage record is only a shortcut: a writer given it sends, frame by
// frame, the bytes of one that compares everything.
TEST(FrameWriter, DamageRecordChangesNoByte) {
  constexpr int kFrames = 3000;
  unsigned seed = 100;
  for (const auto& t : terminals()) {
    for (const auto& z : kSizes) {
      SCOPED_TRACE(std::string(t.name) + ", " + z.name + ", seed " + std::to_string(seed));
      FrameMaker maker(seed++, z.shown, z.width);
      FrameWriter full(t.strings, t.utf8), hinted(t.strings, t.utf8);
      std::vector<Step> steps;
      for (int i = 0, frames = framesFor(z, kFrames); i < frames; ++i) {
        steps.push_back(maker.next());
        const Step& step = steps.back();
        if (step.invalidate) {
          full.invalidate();
          hinted.invalidate();
        }
        std::string want, got;
        full.update(frameOf(z, step), want);
        hinted.update(frameOf(z, step, true), got);
        if (got != want) {
          steps.erase(steps.begin(),
                      steps.end() - std::min<std::ptrdiff_t>(3, static_cast<std::ptrdiff_t>(steps.size())));
          FAIL() << "frame " << i << ": with the damage record \"" << vtEscaped(got) << "\", without \""
                 << vtEscaped(want) << "\"\nthe last frames:\n"
                 << describe(steps, z.width);
        }
      }
    }
  }
}

// A writer and a terminal for the exact checks: 80 x 25, xterm-256color.
struct Screen {
  // The order of the members matters: writer and vt are initialised from terminal, so it has to be
  // declared before them.
  TerminalCase terminal{"xterm-256color", xterm256(), true};
  SizeCase size{"80x25", 25, 80, 25};
  FrameWriter writer{terminal.strings, true};
  VtEmulator vt{25, 80, terminal.profile()};

  // Checks the screen after each frame and returns the bytes, so a test can look at how a frame
  // was sent knowing whether the result was right.
  std::string show(const Step& s) {
    std::string out;
    FrameWriter::Frame f = frameOf(size, s);
    writer.update(f, out);
    vt.feed(out);
    EXPECT_EQ(vt.error(), "");
    EXPECT_EQ(difference(vt, f, terminal), "");
    return out;
  }
};

// Every row full: row r is its number's letter repeated, the status row says so.
Step fullText() {
  Step s{std::vector<Cell>(25 * 80), -1, 0, false, {}};
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      s.cells[r * 80 + c] = {static_cast<char32_t>('A' + (r + c) % 26),
                             static_cast<std::uint8_t>(r == 24 ? 0x70 : 0x07)};
  return s;
}

// Cells holding `text` from column `column` of row `row`: a wide character
// takes its two cells, a combining mark goes with the cell before it.
// Returns the cells used.
int putText(std::vector<Cell>& cells, int width, int row, int column, std::u32string_view text) {
  Cell* const first = cells.data() + static_cast<std::ptrdiff_t>(row) * width + column;
  Cell* at = first;
  for (char32_t c : text) {
    if (c >= 0x300 && c < 0x370) {
      at[-1].marks[at[-1].marks[0] ? 1 : 0] = c;
    } else if (c < 0x110000 && text::displayWidth(c) == 2) {
      *at++ = Cell{c, 0x07, 2};
      *at++ = rightHalf(0x07);
    } else {
      *at++ = Cell{c, 0x07};
    }
  }
  return static_cast<int>(at - first);
}

// A terminal that counts a character's width otherwise than the model
// shifts only the rest of that run of characters: the plain text after it
// is where the model has it.
TEST(FrameWriter, WidthDisagreementStaysInItsRun) {
  for (bool scrolled : {false, true}) {
    SCOPED_TRACE(scrolled ? "a row that came in by a scroll" : "the first frame");
    TerminalCase t{"xterm-256color", xterm256(), true};
    VtProfile profile = t.profile();
    profile.narrowWide = U'日';  // this terminal draws it in one cell
    FrameWriter writer(t.strings, true);
    VtEmulator vt(25, 80, profile);
    Step s = fullText();
    std::string out;
    writer.update(frameOf(kSizes[0], s), out);
    vt.feed(out);
    if (scrolled) std::rotate(s.cells.begin() + 80, s.cells.begin() + 2 * 80, s.cells.begin() + 24 * 80);
    const int row = scrolled ? 23 : 5;
    std::fill_n(s.cells.begin() + row * 80, 80, Cell{});
    putText(s.cells, 80, row, 0, U"日本x ab");
    out.clear();
    writer.update(frameOf(kSizes[0], s), out);
    vt.feed(out);
    ASSERT_EQ(vt.error(), "");
    EXPECT_EQ(vt.at(row, 4).character, U'x') << vtEscaped(out);
    EXPECT_EQ(vt.at(row, 6).character, U'a') << vtEscaped(out);
    EXPECT_EQ(vt.at(row, 7).character, U'b') << vtEscaped(out);
    // The cell the terminal left out is blank, not what it held.
    EXPECT_EQ(vt.at(row, 3).character, U' ') << vtEscaped(out);
  }
}

// A terminal that joins an emoji ZWJ sequence into fewer cells than the
// model counts (tmux 3.3a: a family of three in 2 cells, not 6) leaves
// blanks in the colours of the run where the model has the rest of it,
// never the letters those cells held; the text after it is in its place.
TEST(FrameWriter, JoinedEmojiSequenceLeavesNoStaleCells) {
  const std::u32string family = U"\U0001F468\u200D\U0001F469\u200D\U0001F467";
  for (const TerminalCase& t : terminals()) {
    if (!t.utf8) continue;
    for (bool joins : {true, false}) {
      SCOPED_TRACE(std::string(t.name) + (joins ? ", joining" : ", not joining"));
      VtProfile profile = t.profile();
      profile.joinsZwjSequences = joins;
      FrameWriter writer(t.strings, true);
      VtEmulator vt(25, 80, profile);
      Step s = fullText();
      std::string out;
      writer.update(frameOf(kSizes[0], s), out);
      vt.feed(out);
      const int row = 5;
      std::fill_n(s.cells.begin() + row * 80, 80, Cell{U' ', 0x17});
      Cell* cells = &s.cells[row * 80];
      cells[0] = Cell{U'A', 0x17};
      for (int k = 0; k < 3; ++k) {
        cells[1 + 2 * k] = Cell{family[2 * static_cast<std::size_t>(k)], 0x17, 2};
        if (k < 2) cells[1 + 2 * k].marks[0] = U'\u200D';
        cells[2 + 2 * k] = rightHalf(0x17);
      }
      cells[7] = Cell{U'd', 0x17};
      out.clear();
      writer.update(frameOf(kSizes[0], s), out);
      vt.feed(out);
      ASSERT_EQ(vt.error(), "");
      EXPECT_EQ(vt.at(row, 1).character, family[0]) << vtEscaped(out);
      for (int c = joins ? 3 : 7; c < 7; ++c) {
        EXPECT_EQ(vt.at(row, c).character, U' ') << c << " " << vtEscaped(out);
        EXPECT_EQ(vt.at(row, c).background, vt.at(row, 0).background) << c;
      }
      EXPECT_EQ(vt.at(row, 7).character, U'd') << vtEscaped(out);
    }
  }
}

// Blanking a run costs nothing where no run can be joined: plain text, and
// letters outside ASCII that are one cell each without marks.
TEST(FrameWriter, BlankingCostsNothingWithoutWideCharactersOrMarks) {
  for (const std::u32string& text : {std::u32string(U"plain words, nothing more"), std::u32string(U"Ωāж Kraków é─£")}) {
    TerminalCase t{"xterm-256color", xterm256(), true};
    std::size_t bytes[2];
    for (bool ech : {true, false}) {
      TerminalStrings strings = t.strings;
      if (!ech) strings.eraseCharacters.clear();
      FrameWriter writer(strings, true);
      Step s = fullText();
      std::string out;
      writer.update(frameOf(kSizes[0], s), out);
      putText(s.cells, 80, 5, 0, text);
      out.clear();
      writer.update(frameOf(kSizes[0], s), out);
      bytes[ech ? 1 : 0] = out.size();
    }
    EXPECT_EQ(bytes[0], bytes[1]);
  }
}

// Wide characters, marks and characters no terminal may get raw, on a UTF-8
// terminal and as ASCII approximations on another: what each cell shows.
TEST(FrameWriter, UnicodeCellsShowAsTheirGlyphsOrApproximations) {
  const struct {
    const char* name;
    std::u32string text;  // from column 0 of row 3
    const char* utf8;     // the row's first cells as the UTF-8 terminal shows them (a right half as "|")
    const char* ascii;
  } cases[] = {
      {"wide characters", U"日本語", "日|本|語|", "? ? ? "},
      {"a letter with two marks", U"e\u0301\u0323x", "e\u0301\u0323x", "ex"},
      {"box drawing and Latin-1", U"─é£", "─é£", "-eL"},
      {"outside code page 437", U"Ωāж", "Ωāж", "O??"},
      {"controls as the PC's symbols", U"\x1b\x07\x7f", "←•⌂", "<*^"},
      {"C1 control, surrogate, beyond Unicode", U"\x85\xd800\x110000", "\uFFFD\uFFFD\uFFFD", "???"},
  };
  for (const auto& c : cases) {
    for (bool utf8 : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (utf8 ? ", UTF-8" : ", ASCII"));
      TerminalCase t{"xterm-256color", xterm256(), utf8};
      FrameWriter writer(t.strings, utf8);
      VtEmulator vt(25, 80, t.profile());
      Step s = fullText();
      std::fill_n(&s.cells[3 * 80], 80, Cell{});
      // Cells the console would never hold are written as they come.
      const int used = putText(s.cells, 80, 3, 0, c.text);
      std::string out;
      writer.update(frameOf(kSizes[0], s), out);
      vt.feed(out);
      ASSERT_EQ(vt.error(), "") << vtEscaped(out);
      std::string shown;
      for (int k = 0; k < used; ++k) {
        const VtCell& cell = vt.at(3, k);
        if (cell.character == 0) shown += '|';
        else appendUtf8(shown, cell.character);
        for (char32_t mark : cell.marks)
          if (mark) appendUtf8(shown, mark);
      }
      EXPECT_EQ(shown, utf8 ? c.utf8 : c.ascii);
    }
  }
}

TEST(FrameWriter, UnchangedFrameWritesNothing) {
  for (const auto& t : terminals()) {
    for (int cursorLine : {-1, 24}) {
      SCOPED_TRACE(std::string(t.name) + (cursorLine < 0 ? ", cursor hidden" : ", cursor shown"));
      FrameWriter writer(t.strings, t.utf8);
      Step s = fullText();
      s.cursorLine = cursorLine, s.cursorColumn = 10;
      std::string out;
      writer.update(frameOf(kSizes[0], s), out);
      EXPECT_FALSE(out.empty());
      // Cleared so that the check below sees the second update's bytes alone.
      out.clear();
      writer.update(frameOf(kSizes[0], s), out);
      EXPECT_EQ(vtEscaped(out), "");
    }
  }
}

// The first frame clears the screen in its commonest blank's colours; text
// rows that end in those blanks are then written as they are, not blanked a
// second time by a scroll.
TEST(FrameWriter, FirstFrameBlanksTheScreenOnce) {
  Screen screen;
  Step s = fullText();
  for (int r = 1; r <= 23; ++r)
    for (int c = 75; c < 80; ++c) s.cells[r * 80 + c] = {' ', 0x07};
  std::string out = screen.show(s);
  EXPECT_TRUE(screen.vt.scrolls().empty()) << vtEscaped(out);
  Step next = s;  // a new page over the text: now the rows are blanked with one scroll
  for (int r = 1; r <= 23; ++r)
    for (int c = 0; c < 80; ++c)
      next.cells[r * 80 + c] = {static_cast<char32_t>(c < 70 ? 'a' + (r + c) % 26 : ' '), 0x07};
  out = screen.show(next);
  EXPECT_FALSE(screen.vt.scrolls().empty()) << vtEscaped(out);
}

TEST(FrameWriter, OneLineScrollMovesTheTextRegion) {
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction > 0 ? "up" : "down");
    Screen screen;
    Step s = fullText();
    screen.show(s);
    Step next = s;
    for (int r = 1; r <= 23; ++r) {
      int from = r + direction;
      if (from >= 1 && from <= 23) std::copy_n(&s.cells[from * 80], 80, &next.cells[r * 80]);
      else for (int c = 0; c < 80; ++c) next.cells[r * 80 + c] = {static_cast<char32_t>('0' + c % 10), 0x07};
    }
    std::string out = screen.show(next);
    EXPECT_LT(out.size(), 2u * 80) << vtEscaped(out);
    // The region set once, then the shortest forms: no column of 1 sent.
    EXPECT_NE(out.find("\x1b[2;24r"), std::string::npos) << vtEscaped(out);
    EXPECT_NE(out.find(direction > 0 ? "\x1b[24H\n" : "\x1b[2H\x1bM"), std::string::npos) << vtEscaped(out);
    ASSERT_FALSE(screen.vt.scrolls().empty());
    const auto& moved = screen.vt.scrolls().back();
    EXPECT_EQ(moved.top, 1);
    EXPECT_EQ(moved.bottom, 23);
    EXPECT_EQ(moved.lines, direction);
  }
}

// The scroll search looks past one-row shifts: text rows moved by several
// rows, with no damage record to say so, are moved by the terminal, and the
// frame costs the rows that came in.
TEST(FrameWriter, ShiftsOfSeveralRowsScrollTheTextRegion) {
  for (int shift : {2, 3, 10, -2, -3, -10}) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    Screen screen;
    Step s = fullText();
    screen.show(s);
    Step next = s;
    for (int r = 1; r <= 23; ++r) {
      const int from = r + shift;
      if (from >= 1 && from <= 23) std::copy_n(&s.cells[from * 80], 80, &next.cells[r * 80]);
      else for (int c = 0; c < 80; ++c) next.cells[r * 80 + c] = {static_cast<char32_t>('0' + (r + c) % 10), 0x07};
    }
    const std::size_t before = screen.vt.scrolls().size();
    const std::string out = screen.show(next);
    ASSERT_GT(screen.vt.scrolls().size(), before) << "no scroll: " << vtEscaped(out);
    EXPECT_EQ(screen.vt.scrolls().back().lines, shift);
    const int incoming = shift > 0 ? shift : -shift;
    EXPECT_LT(out.size(), static_cast<std::size_t>(incoming * 80 + 120)) << vtEscaped(out);
  }
}

TEST(FrameWriter, ResetStringRestoresRegionColoursAndCursor) {
  Screen screen;
  Step s = fullText();
  screen.show(s);
  // Moves rows 2 to 23 up by one and brings old row 1 in at the bottom, a change that suits a
  // region scroll. Row 0 and the status row stay.
  std::rotate(s.cells.begin() + 80, s.cells.begin() + 2 * 80, s.cells.begin() + 24 * 80);
  s.cells[20] = {'x', 0x9e};  // colours and blink in force
  screen.show(s);
  // The argument is the number of screen lines; afterwards the region must again span rows 0 to
  // 24. The frames hid the cursor, so the reset has to show it as well.
  screen.vt.feed(screen.writer.resetString(25));
  EXPECT_EQ(screen.vt.error(), "");
  EXPECT_EQ(screen.vt.regionTop(), 0);
  EXPECT_EQ(screen.vt.regionBottom(), 24);
  EXPECT_TRUE(screen.vt.attributesDefault());
  EXPECT_TRUE(screen.vt.cursorVisible());
}

// Terminfo writes a delay as $<number>, with an optional * or /. It is an instruction to the
// sender, and a terminal would print it as text. Anything that is not a complete delay must stay
// as it is.
TEST(FrameWriter, PaddingIsNeverSentAsText) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"\x1b[?5h$<100/>\x1b[?5l", "\x1b[?5h\x1b[?5l"},
      {"$<2.5*>x", "x"},
      {"$<>", "$<>"},    // no delay in it: not padding
      {"$<5", "$<5"},    // never closed
      {"a$<b>", "a$<b>"},
      {"\x1b[K", "\x1b[K"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(withoutPadding(c.in), c.out);
  }
}

}  // namespace
}  // namespace dolv
