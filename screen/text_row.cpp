#include "screen/text_row.h"

#include <algorithm>
#include <array>

namespace dolv {
namespace {

// A piece of a long line read while scanning it for a display column.
constexpr std::int64_t kScanPiece = 64 * 1024;
// The least a piece may hold (LineBytes's contract).
constexpr std::int64_t kLeastPiece = 64;
// Bytes on each side of the row's own that the other occurrences are looked
// for in, so that one the edge cuts is still found.
constexpr std::int64_t kOccurrenceMargin = 256;

// Places found in long lines, so that scrolling a line of megabytes
// sideways reads on from the place found for the last column instead of
// from the line's start: for each of a few lines, the last places found.
struct LongLinePlaces {
  const RandomAccessFile* file = nullptr;
  std::int64_t start = 0;
  std::int64_t length = 0;
  LineFormat format;
  std::array<LinePlace, 8> places{};
  std::size_t count = 0;
  std::size_t next = 0;
};

// The character that covers display column `left` of the line (findColumn),
// read from the nearest place found before in that line when it is long.
LinePlace placeOfColumn(const Document& doc, std::int32_t line, const LineFormat& format, LineBytes& bytes,
                        std::int64_t left) {
  const std::int64_t length = lineLength(doc, line);
  if (length <= kScanPiece) return findColumn(format, bytes, length, left);
  static std::array<LongLinePlaces, 16> cache;
  const std::int64_t start = lineStart(doc, line);
  LongLinePlaces& known = cache[static_cast<std::size_t>(line) % cache.size()];
  if (known.file != doc.programFile.get() || known.start != start || known.length != length ||
      known.format.charset != format.charset || known.format.tabWidth != format.tabWidth) {
    known = LongLinePlaces{doc.programFile.get(), start, length, format};
  }
  LinePlace from;
  for (std::size_t i = 0; i < known.count; ++i) {
    const LinePlace& p = known.places[i];
    if (p.column <= left && p.column > from.column) from = p;
  }
  const LinePlace found = findColumn(format, bytes, length, left, from);
  known.places[known.next] = found;
  known.next = (known.next + 1) % known.places.size();
  known.count = std::min(known.count + 1, known.places.size());
  return found;
}

}  // namespace

DocumentLine::DocumentLine(Document& doc, std::int32_t line, std::int64_t& fileEnd)
    : doc_(doc), fileEnd_(fileEnd), start_(lineStart(doc, line)), length_(std::max(lineLength(doc, line), 0)) {}

std::string_view DocumentLine::bytesAt(std::int64_t offset) {
  const std::int64_t position = start_ + offset;
  const std::int64_t rest = length_ - offset;
  const std::int64_t least = std::min(rest, kLeastPiece);
  std::string_view held = windowBytes(doc_, position, rest);
  if (static_cast<std::int64_t>(held.size()) >= least || position + static_cast<std::int64_t>(held.size()) >= fileEnd_)
    return held;
  if (scanning_ && rest > kWindowBytes) {
    piece_.resize(static_cast<std::size_t>(std::min(rest, kScanPiece)));
    const std::size_t got = readIntoBuffer(doc_, position, piece_.data(), piece_.size());
    if (got < piece_.size()) fileEnd_ = position + static_cast<std::int64_t>(got);
    return std::string_view(piece_).substr(0, got);
  }
  fetchTextWindowAt(doc_, position, kWindowBytes);
  if (doc_.textWindow.size() < static_cast<std::size_t>(kWindowBytes))
    fileEnd_ = doc_.windowStart + static_cast<std::int64_t>(doc_.textWindow.size());
  return windowBytes(doc_, position, rest);
}

std::uint8_t reversedAttribute(std::uint8_t attribute) {
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  return static_cast<std::uint8_t>((attribute & 0x80) | (foreground << 4) | background);
}

std::uint8_t otherFoundAttribute(std::uint8_t text, std::uint8_t found) {
  const auto other = static_cast<std::uint8_t>((found & 0x8F) | (text & 0x70));
  return other == text ? found : other;
}

namespace {

[[gnu::always_inline]] inline Cell cellOf(const LaidCell& laid, std::uint8_t attribute) {
  Cell cell;
  cell.character = laid.character;
  cell.marks[0] = laid.marks[0];
  cell.marks[1] = laid.marks[1];
  cell.attribute = laid.escaped ? reversedAttribute(attribute) : attribute;
  cell.width = laid.width;
  return cell;
}

}  // namespace

void drawTextField(Console& console, int row, int column, int width, std::string_view utf8, std::uint8_t attribute) {
  HeldLine text(utf8);
  std::vector<LaidCell> cells;
  layoutRow({Charset::Utf8, 0}, text, static_cast<std::int64_t>(utf8.size()), 0, width, cells);
  if (width <= 0) return;
  // In one run, as the text rows are written.
  static thread_local std::vector<Cell> run;
  run.resize(static_cast<std::size_t>(width));
  for (int c = 0; c < width; ++c) run[static_cast<std::size_t>(c)] = cellOf(cells[static_cast<std::size_t>(c)], attribute);
  console.writeCellRun(row, column, run);
}

namespace {

// Draws the laid-out `cells` of `line` on screen row `row` from column 1, in
// the row's colours with the hit and the other occurrences over them.
void paintRow(Console& console, int row, Document& doc, std::int32_t line, std::int64_t length,
              const std::vector<LaidCell>& cells, const TextRowColours& colours, FoundSpan hit,
              const FindOccurrences* others, int column = 1) {
  const int width = static_cast<int>(cells.size());
  // The other occurrences, among the bytes around the row's own.
  std::vector<FoundSpan> found;
  std::int64_t foundFrom = 0;
  if (others != nullptr && *others) {
    std::int64_t first = -1, last = -1;
    for (const LaidCell& cell : cells) {
      if (cell.byte < 0) continue;
      if (first < 0) first = cell.byte;
      last = cell.byte;
    }
    if (first >= 0) {
      foundFrom = std::max<std::int64_t>(first - kOccurrenceMargin, 0);
      const std::int64_t to = std::min<std::int64_t>(last + kOccurrenceMargin, length);
      // From the text window, which holds the rows' bytes as a rule; read
      // only when it does not.
      const std::int64_t at = lineStart(doc, line) + foundFrom;
      std::string_view held = windowBytes(doc, at, to - foundFrom);
      std::string span;
      if (static_cast<std::int64_t>(held.size()) < to - foundFrom) {
        span.resize(static_cast<std::size_t>(to - foundFrom));
        span.resize(readIntoBuffer(doc, at, span.data(), span.size()));
        held = span;
      }
      (*others)(held, found);
    }
  }
  auto inOther = [&](std::int64_t byte) {
    for (const FoundSpan& f : found)
      if (byte >= foundFrom + f.offset && byte < foundFrom + f.offset + f.length) return true;
    return false;
  };

  // The cells up to the line's end, in one run.
  static thread_local std::vector<Cell> run;
  run.resize(static_cast<std::size_t>(width));
  int end = width;
  while (end > 0 && cells[static_cast<std::size_t>(end - 1)].byte < 0) --end;
  for (int c = 0; c < end; ++c) {
    const LaidCell& laid = cells[static_cast<std::size_t>(c)];
    std::uint8_t attribute = colours.text;
    if (hit.length > 0 && laid.byte >= hit.offset && laid.byte < std::int64_t{hit.offset} + hit.length) {
      attribute = colours.found;
    } else if (!found.empty() && inOther(laid.byte)) {
      attribute = colours.other;
    }
    run[static_cast<std::size_t>(c)] = cellOf(laid, attribute);
  }
  console.writeCellRun(row, column, std::span<const Cell>(run.data(), static_cast<std::size_t>(end)));
}

}  // namespace

void drawTextRow(Console& console, int row, Document& doc, std::int32_t line, std::int64_t left, int width,
                 const TextRowColours& colours, FoundSpan hit, const FindOccurrences* others, std::int64_t& fileEnd) {
  static thread_local std::vector<LaidCell> cells;
  DocumentLine bytes(doc, line, fileEnd);
  const std::int64_t length = bytes.length();
  if (length == 0 || width <= 0) return;
  const LineFormat format{doc.charset, doc.tabWidth};
  LinePlace start;
  if (left > 0) {
    bytes.setScanning(true);
    start = placeOfColumn(doc, line, format, bytes, left);
    bytes.setScanning(false);
  }
  layoutRow(format, bytes, length, left, width, cells, start);
  // The found text shows only from its first character on.
  if (hit.offset < start.offset || (hit.offset == start.offset && start.column < left)) hit.length = 0;
  paintRow(console, row, doc, line, length, cells, colours, hit, others);
}

void drawWrappedRow(Console& console, int row, Document& doc, std::int32_t line, std::int64_t from, std::int64_t to,
                    int width, const TextRowColours& colours, FoundSpan hit, const FindOccurrences* others,
                    std::int64_t& fileEnd) {
  static thread_local std::vector<LaidCell> cells;
  DocumentLine bytes(doc, line, fileEnd);
  int column = 1;
  if (from > 0 && width > 1) {
    // A row after the line's first: its mark in the first column.
    console.writeCell(row, 1, Cell{kContinuationMark, colours.text});
    column = 2;
    --width;
  }
  const std::int64_t length = std::min(bytes.length(), to);
  if (from >= length || width <= 0) return;
  layoutRow(LineFormat{doc.charset, doc.tabWidth}, bytes, length, 0, width, cells, {from, 0});
  paintRow(console, row, doc, line, bytes.length(), cells, colours, hit, others, column);
}

namespace {

// Bytes [from, from + length) of a line, as a line of their own.
class LinePiece final : public LineBytes {
 public:
  LinePiece(LineBytes& line, std::int64_t from, std::int64_t length) : line_(line), from_(from), length_(length) {}
  std::string_view bytesAt(std::int64_t offset) override {
    return line_.bytesAt(from_ + offset).substr(0, static_cast<std::size_t>(length_ - offset));
  }

 private:
  LineBytes& line_;
  std::int64_t from_, length_;
};

}  // namespace

std::vector<std::int64_t> wrappedRows(Document& doc, std::int32_t line, int width, std::int64_t& fileEnd) {
  DocumentLine bytes(doc, line, fileEnd);
  const std::int64_t length = bytes.length();
  const LineFormat format{doc.charset, doc.tabWidth};
  if (width <= 1) return wrapRows(format, bytes, length, 1);
  // The first row's end, from the bytes that can fill it (eight bytes a
  // column and more; a piece that ends before its row would is the line).
  const std::int64_t head = std::min<std::int64_t>(length, std::int64_t{width} * 8 + 64);
  LinePiece first(bytes, 0, head);
  std::vector<std::int64_t> rows = wrapRows(format, first, head, width);
  if (head < length && (rows.size() < 2 || rows[1] >= head)) rows = wrapRows(format, bytes, length, width);
  if (rows.size() < 2) return {0};
  // The rows after the first are a column narrower, for their mark.
  const std::int64_t from = rows[1];
  LinePiece rest(bytes, from, length - from);
  rows = wrapRows(format, rest, length - from, width - 1);
  for (std::int64_t& r : rows) r += from;
  rows.insert(rows.begin(), 0);
  return rows;
}

}  // namespace dolv
