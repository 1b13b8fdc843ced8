#include "screen/console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/keys.h"
#include "text/cp437.h"

namespace dolv {
namespace {

constexpr int kTabWidth = 8;

}  // namespace

std::uint8_t makeAttribute(int foreground, int background) {
  int attribute = (foreground & 15) | ((background & 15) << 4);
  if (foreground & 16) attribute |= 128;
  return static_cast<std::uint8_t>(attribute & 0xFF);
}

Colours splitAttribute(std::uint8_t attribute) {
  Colours c;
  c.foreground = (attribute & 15) + ((attribute & 128) ? 16 : 0);
  c.background = (attribute >> 4) & 7;
  return c;
}

Console::Console(Terminal& terminal, System& system) : terminal_(terminal), system_(system) {
  setScreenSize(rows_, columns_);
  changes_ = 0;
}

Result<void> Console::enterFullScreen() {
  if (fullScreen_) return {};
  auto entered = terminal_.enterFullScreen();
  if (entered) {
    fullScreen_ = true;
    dirty_ = true;
    terminalRows_ = terminal_.rows();
    terminalColumns_ = terminal_.columns();
    damage_ = ScreenDamage{};  // the terminal's screen is new
  }
  return entered;
}

void Console::leaveFullScreen() {
  if (!fullScreen_) return;
  present();
  terminal_.leaveFullScreen();
  fullScreen_ = false;
}

void Console::writeCells(std::string_view cp437, int row, int column, std::uint8_t attribute, bool /*waitForRetrace*/) {
  const long start = static_cast<long>(row - 1) * columns_ + (column - 1);
  const long end = static_cast<long>(rows_) * columns_;
  // The part of the text that falls on the screen, found once.
  const long from = std::max(0L, -start);
  const long to = std::min(static_cast<long>(cp437.size()), end - start);
  if (from >= to) return;
  const int firstRow = static_cast<int>((start + from) / columns_) + 1;
  const int lastRow = static_cast<int>((start + to - 1) / columns_) + 1;
  // A text written again as it stands changes nothing, and is not noted.
  bool changed = splitWide(firstRow, static_cast<int>((start + from) % columns_) + 1, lastRow,
                           static_cast<int>((start + to - 1) % columns_) + 2);
  for (long i = from; i < to;) {
    const long at = start + i;
    Cell* cells = rowCells(static_cast<int>(at / columns_) + 1) + at % columns_;
    const long n = std::min(to - i, columns_ - at % columns_);
    const char* bytes = cp437.data() + i;
    for (long k = 0; k < n; ++k) {
      const auto byte = static_cast<std::uint8_t>(bytes[k]);
      // Printable ASCII is its own glyph in code page 437.
      const char32_t character = byte >= 0x20 && byte < 0x7F ? char32_t{byte} : cp437ToUnicode(byte);
      Cell& cell = cells[k];
      if (!changed) {
        if (cell.character == character && cell.attribute == attribute && cell.width == 1 &&
            cell.marks[0] == 0 && cell.marks[1] == 0)
          continue;
        changed = true;
      }
      cell = Cell{character, attribute};
    }
    i += n;
  }
  if (changed) touch(firstRow, lastRow);
  dirty_ = true;  // a redraw is presented, if only to find nothing changed
}

void Console::writeCell(int row, int column, const Cell& c) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return;
  Cell* at = rowCells(row) + (column - 1);
  if (c.width == 2 && column < columns_) {
    splitWide(row, column, column + 2);
    at[0] = c;
    at[1] = rightHalf(c.attribute);
  } else {
    splitWide(row, column, column + 1);
    // A wide character with no room for its right half, or a half alone,
    // is a blank.
    at[0] = c.width == 1 ? c : Cell{U' ', c.attribute};
  }
  touch(row, row);
}

void Console::writeCellRun(int row, int column, std::span<const Cell> run) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_ || run.empty()) return;
  const std::size_t n = std::min(run.size(), static_cast<std::size_t>(columns_ - column + 1));
  Cell* at = rowCells(row) + (column - 1);
  splitWide(row, column, column + static_cast<int>(n));
  std::copy_n(run.begin(), n, at);
  if (at[n - 1].width == 2) at[n - 1] = Cell{U' ', at[n - 1].attribute};
  touch(row, row);
}

bool Console::splitWide(int row, int column, int lastRow, int end) {
  bool split = false;
  Cell* first = rowCells(row);
  if (column > 1 && first[column - 1].width == 0 && first[column - 2].width == 2) {
    first[column - 2] = Cell{U' ', first[column - 2].attribute};
    split = true;
  }
  Cell* last = rowCells(lastRow);
  if (end <= columns_ && last[end - 1].width == 0) {
    last[end - 1] = Cell{U' ', last[end - 1].attribute};
    split = true;
  }
  return split;
}

Cell Console::readCell(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return Cell{};
  return rowCells(row)[column - 1];
}

void Console::setColours(int foreground, int background) { colours_ = Colours{foreground, background}; }

void Console::clearScreen() {
  clearRows(1, rows_ - 1);
  cursorRow_ = 1;
  cursorColumn_ = 1;
  wrapPending_ = false;
  dirty_ = true;
}

void Console::clearRows(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, rows_);
  if (first > last) return;
  blankRows(first, last, currentAttribute());
  touch(first, last);
}

// One row is filled, and copied to the others.
void Console::blankRows(int first, int last, std::uint8_t attribute) {
  const auto columns = static_cast<std::size_t>(columns_);
  fillCells(rowCells(first), columns, Cell{' ', attribute});
  for (int r = first + 1; r <= last; ++r) std::copy_n(rowCells(first), columns, rowCells(r));
}

void Console::scrollRows(int top, int bottom, int n) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  const int height = bottom - top + 1;
  if (height <= 0 || n == 0) return;
  if (n >= height || -n >= height) {
    clearRows(top, bottom);
    return;
  }
  ++changes_;
  dirty_ = true;
  damage_.noteScroll(top - 1, bottom - 1, n);
  // The rows' places turn round; the rows that went out come back blank.
  const auto band = rowAt_.begin() + (top - 1), bandEnd = rowAt_.begin() + bottom;
  if (n > 0) {
    std::rotate(band, band + n, bandEnd);
    blankRows(bottom + 1 - n, bottom, currentAttribute());
  } else {
    std::rotate(band, bandEnd + n, bandEnd);
    blankRows(top, top - n - 1, currentAttribute());
  }
}

void Console::clearToEndOfRow() {
  std::uint8_t attribute = cell(cursorRow_, cursorColumn_).attribute;
  splitWide(cursorRow_, cursorColumn_, columns_ + 1);
  for (int c = cursorColumn_; c <= columns_; ++c) cell(cursorRow_, c) = Cell{' ', attribute};
  touch(cursorRow_, cursorRow_);
  markPrinted(cursorRow_);
  if (!fullScreen_ && cursorColumn_ == 1) {
    // Plain mode: blank the line the terminal's cursor is on and return to
    // its start (used by the more pause to take its prompt away). Blanks
    // past a narrower terminal's edge would wrap onto the next line.
    const int terminalColumns = terminal_.columns();
    const int blanks = (terminalColumns > 0 ? std::min(columns_, terminalColumns) : columns_) - 1;
    emitPlain(std::string(static_cast<std::size_t>(blanks), ' ') + "\r");
  }
}

void Console::moveCursor(int row, int column) {
  row = std::clamp(row, 1, rows_);
  column = std::clamp(column, 1, columns_);
  if (!fullScreen_ && row == cursorRow_ && column == 1 && (cursorColumn_ != 1 || wrapPending_)) emitPlain("\r");
  cursorRow_ = row;
  cursorColumn_ = column;
  wrapPending_ = false;
}

void Console::scrollUp() { scrollRows(1, rows_ - 1, 1); }

void Console::newLine() {
  if (cursorRow_ >= rows_ - 1) {
    scrollUp();
    markPrinted(1, rows_ - 1);  // what was printed moved with the rows
    cursorRow_ = rows_ - 1;
  } else {
    ++cursorRow_;
  }
  cursorColumn_ = 1;
  wrapPending_ = false;
  emitPlain("\n");
}

void Console::wrapToNextRow() {
  newLine();
  if (!wrapClearsRow_ || !fullScreen_) return;
  splitWide(cursorRow_, 1, columns_ + 1);
  std::fill_n(rowCells(cursorRow_), columns_, Cell{' ', currentAttribute()});
  touch(cursorRow_, cursorRow_);
  markPrinted(cursorRow_);
}

void Console::keepWordWhole(int length) {
  if (!wrapClearsRow_ || !fullScreen_ || wrapPending_ || cursorColumn_ == 1) return;
  if (length > columns_ || cursorColumn_ + length - 1 <= columns_) return;
  splitWide(cursorRow_, cursorColumn_, columns_ + 1);
  for (int c = cursorColumn_; c <= columns_; ++c) cell(cursorRow_, c) = Cell{' ', currentAttribute()};
  touch(cursorRow_, cursorRow_);
  wrapPending_ = true;
}

void Console::putCell(int row, int column, const Cell& c) {
  splitWide(row, column, column + 1);
  cell(row, column) = c;
  touch(row, row);
}

void Console::putGlyph(std::uint8_t character) {
  if (wrapPending_) wrapToNextRow();
  putCell(cursorRow_, cursorColumn_, Cell{cp437ToUnicode(character), currentAttribute()});
  markPrinted(cursorRow_);
  // Bytes 10 and 13 of the plain stream are its line ends.
  if (character == 10 || character == 13)
    emitPlain(character == 10 ? "^J" : "^M");
  else
    emitPlain(std::string_view(reinterpret_cast<const char*>(&character), 1));
  if (cursorColumn_ < columns_) {
    ++cursorColumn_;
  } else {
    // The move to the next row waits for the next character: a full row
    // followed by a line break is one line, and the last row never scrolls
    // by being filled.
    wrapPending_ = true;
  }
}

void Console::printText(std::string_view text, bool lineBreak) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c > ' ' && (i == 0 || text[i - 1] == ' ')) {
      std::size_t end = i;
      while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ') ++end;
      keepWordWhole(static_cast<int>(end - i));
    } else if (c == ' ' && wrapPending_ && wrapClearsRow_ && fullScreen_) {
      continue;  // a row never starts with the blank between two words
    }
    switch (c) {
      case 7:
        beep();
        break;
      case 9:
        do {
          putGlyph(' ');
        } while ((cursorColumn_ - 1) % kTabWidth != 0 && !wrapPending_);
        break;
      case 10:
      case 13:
        newLine();
        break;
      case 11:
        cursorRow_ = 1;
        cursorColumn_ = 1;
        wrapPending_ = false;
        break;
      case 12:
        clearScreen();
        break;
      case 28:
        cursorColumn_ = std::min(cursorColumn_ + 1, columns_);
        wrapPending_ = false;
        break;
      case 29:
        cursorColumn_ = std::max(cursorColumn_ - 1, 1);
        wrapPending_ = false;
        break;
      case 30:
        cursorRow_ = std::max(cursorRow_ - 1, 1);
        wrapPending_ = false;
        break;
      case 31:
        cursorRow_ = std::min(cursorRow_ + 1, std::max(rows_ - 1, 1));
        wrapPending_ = false;
        break;
      default:
        putGlyph(c);
        break;
    }
  }
  if (lineBreak) newLine();
}

void Console::printGlyphs(std::string_view text, bool lineBreak) {
  // In full-screen mode nothing goes to the plain stream: the glyphs that
  // fit on the cursor's row are put in one go, as putGlyph would put them.
  if (fullScreen_ && !wrapPending_ && !text.empty()) {
    const auto run = std::min<std::size_t>(text.size(), static_cast<std::size_t>(columns_ - cursorColumn_ + 1));
    writeCells(text.substr(0, run), cursorRow_, cursorColumn_, currentAttribute(), false);
    markPrinted(cursorRow_);
    cursorColumn_ += static_cast<int>(run);
    if (cursorColumn_ > columns_) {
      cursorColumn_ = columns_;
      wrapPending_ = true;
    }
    text.remove_prefix(run);
  }
  for (unsigned char c : text) putGlyph(c);
  if (lineBreak) newLine();
}

void Console::printNumber(std::int64_t number, bool lineBreak) {
  std::string text = number < 0 ? "-" : " ";
  // Built from the magnitude digit by digit, so the most negative value prints too.
  std::string digits;
  std::uint64_t magnitude = number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
  do {
    digits += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  text.append(digits.rbegin(), digits.rend());
  printText(text + " ", lineBreak);
}

void Console::printFormatted(std::string_view printTemplate, std::span<const FormatValue> values) {
  // Nothing goes past the last column: the line is built only as far as it fits.
  const std::size_t room = wrapPending_ ? 0 : static_cast<std::size_t>(columns_ - cursorColumn_ + 1);
  std::string& out = formatted_;  // kept from print to print: no allocation per status row
  out.resize(room);
  std::size_t length = 0;
  auto put = [&](std::string_view s) {
    const std::size_t n = std::min(s.size(), room - length);
    if (n != 0) std::memcpy(out.data() + length, s.data(), n);  // an empty view may hold no pointer
    length += n;
  };
  auto putBlanks = [&](std::size_t n) {
    n = std::min(n, room - length);
    std::memset(out.data() + length, ' ', n);
    length += n;
  };
  char digits[24];
  std::size_t next = 0;
  auto nextValue = [&]() -> std::string_view {
    if (next >= values.size()) return {};
    const FormatValue& v = values[next++];
    if (const auto* text = std::get_if<std::string_view>(&v)) return *text;
    const auto end = std::to_chars(digits, digits + sizeof digits, std::get<std::int64_t>(v)).ptr;
    return {digits, static_cast<std::size_t>(end - digits)};
  };
  for (std::size_t i = 0; i < printTemplate.size() && length < room;) {
    const char t = printTemplate[i];
    if (t == '\\') {
      std::size_t close = printTemplate.find('\\', i + 1);
      if (close != std::string_view::npos) {
        const std::size_t width = close - i + 1;
        const std::string_view value = nextValue().substr(0, width);
        put(value);
        putBlanks(width - value.size());
        i = close + 1;
        continue;
      }
    } else if (t == '#') {
      std::size_t end = i;
      while (end < printTemplate.size() && printTemplate[end] == '#') ++end;
      const std::size_t width = end - i;
      // A number wider than its field is shown whole; the row's end cuts it.
      const std::string_view value = nextValue();
      if (value.size() < width) putBlanks(width - value.size());
      put(value);
      i = end;
      continue;
    }
    put(std::string_view(&t, 1));
    ++i;
  }
  printGlyphs(std::string_view(out.data(), length), false);
}

std::string Console::pollKey() {
  // A frame for a key that the next key overtakes would never be seen: the
  // model follows every key, the terminal only once the input is drained, so
  // a held key never falls behind.
  if (!terminal_.inputPending()) present();
  std::string key = terminal_.pollKey();
  dropUnreadPresses();
  return key;
}

bool Console::waitForInput(int timeoutMs) {
  noticeResize();  // a size that changed while the terminal was handed over (a shell)
  present();
  const bool input = terminal_.waitForInput(timeoutMs);
  dropUnreadPresses();
  noticeResize();
  return input;
}

void Console::noticeResize() {
  if (!fullScreen_ || !resizeHandler_) return;
  const int rows = terminal_.rows();
  const int columns = terminal_.columns();
  if (rows == terminalRows_ && columns == terminalColumns_) return;
  terminalRows_ = rows;
  terminalColumns_ = columns;
  resizeHandler_();
}

// The presses the terminal has counted up to now, with their held buttons,
// when nothing reads them.
void Console::dropUnreadPresses() {
  if (mouseRead_) return;
  (void)terminal_.mousePresses();
  terminal_.mouseReleaseHeld();
}

void Console::flushKeys() { terminal_.flushKeys(); }

void Console::beep() { terminal_.beep(); }

double Console::secondsSinceMidnight() { return system_.secondsSinceMidnight(); }

void Console::pause(int seconds) {
  double start = secondsSinceMidnight();
  while (true) {
    if (!pollKey().empty()) return;
    double elapsed = secondsSinceMidnight() - start;
    if (elapsed < 0) elapsed += 86400.0;  // the clock restarts at midnight
    double left = seconds - elapsed;
    if (left <= 0) return;
    waitForInput(static_cast<int>(std::lround(left * 1000.0)));
  }
}

bool Console::vgaPresent() { return terminal_.rows() >= 50; }

bool Console::egaPresent() { return terminal_.rows() >= 43; }

void Console::setScreenRows(int rows) {
  if (rows != 25 && rows != 43 && rows != 50) return;
  setScreenSize(rows, columns_);
}

void Console::setScreenSize(int rows, int columns) {
  rows_ = std::clamp(rows, 1, kMaxTerminalRows);
  columns_ = std::clamp(columns, 1, kMaxTerminalColumns);
  cells_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_), Cell{});
  rowAt_.resize(static_cast<std::size_t>(rows_));
  for (int r = 0; r < rows_; ++r) rowAt_[static_cast<std::size_t>(r)] = cells_.data() + static_cast<std::ptrdiff_t>(r) * columns_;
  cursorRow_ = std::min(cursorRow_, rows_);
  cursorColumn_ = std::min(cursorColumn_, columns_);
  wrapPending_ = false;
  dirty_ = true;
  ++changes_;
  damage_ = ScreenDamage{};  // a screen of other rows: nothing carries over
}

void Console::present() {
  if (!fullScreen_ || !dirty_) return;
  ScreenImage& image = image_;
  image.rows = rows_;
  image.columns = columns_;
  image.cells = nullptr;
  image.rowCells = rowAt_.data();
  image.cursorRow = cursorRow_;
  image.cursorColumn = cursorColumn_;
  image.cursorVisible = cursorVisible_;
  image.damage = damage_;  // into the record kept: its rows need no new memory
  terminal_.present(image);
  dirty_ = false;
  damage_.restart();
}

void Console::emitPlain(std::string_view text) {
  if (fullScreen_) return;
  if (plainSink_) {
    plainSink_->append(text);
  } else {
    terminal_.writePlain(text);
  }
}

}  // namespace dolv
