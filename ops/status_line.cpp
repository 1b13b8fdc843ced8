#include "ops/status_line.h"

#include <algorithm>
#include <string>
#include <vector>

#include "screen/console.h"
#include "text/cp437.h"
#include "text/decode.h"
#include "text/unicode.h"
#include "text/visible_text.h"

namespace dolv {
namespace {

constexpr int kCauseColumns = 60;  // at most, of a cause kept whole

// The cells of `text`, each with the columns it takes (a wide character's
// right half is made by the console).
std::vector<Cell> cellsOf(std::string_view text, bool unicode, std::uint8_t attribute) {
  std::vector<Cell> cells;
  auto glyphs = [&](std::string_view ascii) {
    for (unsigned char b : ascii) cells.emplace_back(cp437ToUnicode(b), attribute);
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80 || !unicode) {
      cells.emplace_back(cp437ToUnicode(byte), attribute);
      ++i;
      continue;
    }
    const text::CharRead read = text::readChar(text::Charset::Utf8, text.substr(i));
    i += static_cast<std::size_t>(read.length);
    const int width = read.valid ? text::displayWidth(read.character) : -1;
    if (width > 0) {
      cells.emplace_back(read.character, attribute, static_cast<std::uint8_t>(width));
      continue;
    }
    // A combining mark goes with the character before it, while it has room.
    if (width == 0 && !cells.empty()) {
      char32_t* marks = cells.back().marks;
      char32_t* free = std::find(marks, marks + 2, U'\0');
      if (free != marks + 2) {
        *free = read.character;
        continue;
      }
    }
    glyphs(text::escapedForm(read));
  }
  return cells;
}

int columnsOf(const std::vector<Cell>& cells) {
  int columns = 0;
  for (const Cell& c : cells) columns += c.width;
  return columns;
}

// The first cells of `cells` that fit in `columns`.
void cutTo(std::vector<Cell>& cells, int columns) {
  int used = 0;
  std::size_t keep = 0;
  while (keep < cells.size() && used + cells[keep].width <= columns) used += cells[keep++].width;
  cells.resize(keep);
}

}  // namespace

void showStatusLine(Console& console, std::string_view field, int row, std::string_view line, bool keepCause) {
  const bool unicode = console.terminal().unicodeGlyphs();
  const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::size_t cause = keepCause ? line.rfind(": ") : std::string_view::npos;
  const std::string_view tailText = cause == std::string_view::npos ? std::string_view() : line.substr(cause);
  console.moveCursor(row, 1);
  if (ascii || !unicode) {
    // One byte, one glyph, one column.
    std::string shown(line);
    if (keepCause && shown.size() > static_cast<std::size_t>(kScreenColumns)) {
      const std::string_view tail = tailText.substr(0, kCauseColumns);
      shown = std::string(line.substr(0, kScreenColumns - 3 - tail.size())) + "..." + std::string(tail);
    }
    console.printFormatted(field, {std::string_view(shown)});
    return;
  }
  const std::uint8_t attribute = makeAttribute(console.colours().foreground, console.colours().background);
  std::vector<Cell> cells = cellsOf(line, unicode, attribute);
  if (keepCause && columnsOf(cells) > kScreenColumns) {
    std::vector<Cell> tail = cellsOf(tailText, unicode, attribute);
    cutTo(tail, kCauseColumns);
    cutTo(cells, kScreenColumns - 3 - columnsOf(tail));
    for (int i = 0; i < 3; ++i) cells.emplace_back(U'.', attribute);
    cells.insert(cells.end(), tail.begin(), tail.end());
  }
  // The field blank in the current colours, then the characters in it.
  console.printFormatted(field, {std::string_view("")});
  int column = 1;
  for (const Cell& c : cells) {
    if (column + c.width - 1 > kScreenColumns) break;
    console.writeCell(row, column, c);
    column += c.width;
  }
}

}  // namespace dolv
