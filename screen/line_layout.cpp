#include "screen/line_layout.h"

#include <algorithm>
#include <string>

#include "text/cp437.h"
#include "text/decode.h"
#include "text/unicode.h"
#include "text/visible_text.h"

namespace dolv {
namespace {

enum class Kind : std::uint8_t { Glyph, Mark, Tab, Escaped };

// One character of the line and the cells it takes.
struct Unit {
  Kind kind = Kind::Glyph;
  int length = 1;  // bytes
  int width = 1;   // cells; 0 for a mark
  char32_t character = U' ';
  std::int64_t offset = 0;
  std::int64_t column = 0;
};

// Reads a line's characters in order from a place, a piece at a time.
class Scanner {
 public:
  Scanner(const LineFormat& format, LineBytes& line, std::int64_t length, LinePlace start)
      : format_(format), line_(line), length_(length), offset_(start.offset), column_(start.column) {}

  // Whether the line has another character; a line whose bytes cannot be
  // read ends where they stop.
  bool atEnd() {
    if (pieceEnd_ - offset_ < 4 && pieceEnd_ < length_) refill();
    return offset_ >= length_;
  }
  LinePlace place() const { return {offset_, column_}; }

  // The next character; only after atEnd() said there is one.
  Unit next() {
    const std::string_view bytes = piece_.substr(static_cast<std::size_t>(offset_ - pieceStart_));
    Unit u;
    u.offset = offset_;
    u.column = column_;
    const auto b = static_cast<unsigned char>(bytes[0]);
    if (b >= 0x20 && b < 0x7F) {
      u.character = b;
    } else if (format_.charset == Charset::Cp437 && b != '\t') {
      u.character = cp437ToUnicode(b);
    } else if (b == '\t' && format_.tabWidth > 0) {
      u.kind = Kind::Tab;
      u.width = static_cast<int>(format_.tabWidth - column_ % format_.tabWidth);
    } else if (b < 0x80) {
      u.character = text::controlGlyph(b);
    } else {
      const text::CharRead read = text::readChar(format_.charset, bytes);
      u.length = read.length;
      const int width = read.valid ? text::displayWidth(read.character) : -1;
      if (width < 0) {
        u.kind = Kind::Escaped;
        escape_ = text::escapedForm(read);
        u.width = static_cast<int>(escape_.size());
      } else {
        u.kind = width == 0 ? Kind::Mark : Kind::Glyph;
        u.width = width;
        u.character = read.character;
      }
    }
    offset_ += u.length;
    column_ += u.width;
    return u;
  }

  // The bytes from the current place on that are one cell each and need no
  // look-up (printable ASCII; in code page 437 without tab stops, every
  // byte), at most `most` of them, from the current piece.
  std::string_view simpleRun(std::int64_t most) {
    if (most <= 0 || atEnd()) return {};
    const std::string_view bytes =
        piece_.substr(static_cast<std::size_t>(offset_ - pieceStart_),
                      static_cast<std::size_t>(std::min(most, pieceEnd_ - offset_)));
    std::size_t n = 0;
    if (format_.charset == Charset::Cp437 && format_.tabWidth == 0) {
      n = bytes.size();
    } else {
      while (n < bytes.size() && static_cast<unsigned char>(bytes[n]) - 0x20u < 0x5Fu) ++n;
    }
    return bytes.substr(0, n);
  }
  // Moves past `n` bytes of simpleRun().
  void skip(std::size_t n) {
    offset_ += static_cast<std::int64_t>(n);
    column_ += static_cast<std::int64_t>(n);
  }

  // The visible form of the last Escaped unit.
  const std::string& escape() const { return escape_; }

 private:
  void refill() {
    piece_ = line_.bytesAt(offset_);
    pieceStart_ = offset_;
    pieceEnd_ = offset_ + static_cast<std::int64_t>(piece_.size());
    if (pieceEnd_ > length_) {
      piece_ = piece_.substr(0, static_cast<std::size_t>(length_ - offset_));
      pieceEnd_ = length_;
    }
    if (piece_.empty()) length_ = offset_;
  }

  const LineFormat& format_;
  LineBytes& line_;
  std::int64_t length_;
  std::int64_t offset_;
  std::int64_t column_;
  std::string_view piece_;
  std::int64_t pieceStart_ = 0;
  std::int64_t pieceEnd_ = 0;
  std::string escape_;
};

bool isBlank(const Unit& u) { return u.kind == Kind::Tab || (u.kind == Kind::Glyph && u.character == U' '); }

}  // namespace

void layoutRow(const LineFormat& format, LineBytes& line, std::int64_t length, std::int64_t left, int width,
               std::vector<LaidCell>& cells, LinePlace start) {
  cells.assign(static_cast<std::size_t>(std::max(width, 0)), LaidCell{});
  if (width <= 0) return;
  const std::int64_t right = left + width;
  if (format.charset == Charset::Cp437 && format.tabWidth == 0 && start.offset == start.column) {
    // Every byte one cell: the row starts at the byte of its column.
    start = {std::min(left, length), std::min(left, length)};
  }
  Scanner scanner(format, line, length, start);
  int last = -1;  // the cell that a mark joins; -1 when there is none in view
  while (!scanner.atEnd()) {
    const LinePlace at = scanner.place();
    if (at.column >= left && at.column < right) {
      const std::string_view run = scanner.simpleRun(right - at.column);
      if (!run.empty()) {
        LaidCell* cell = cells.data() + (at.column - left);
        const bool cp437 = format.charset == Charset::Cp437;
        for (std::size_t i = 0; i < run.size(); ++i, ++cell) {
          const auto b = static_cast<unsigned char>(run[i]);
          cell->character = cp437 && (b < 0x20 || b >= 0x7F) ? cp437ToUnicode(b) : b;
          cell->byte = static_cast<std::int32_t>(at.offset + static_cast<std::int64_t>(i));
        }
        scanner.skip(run.size());
        last = static_cast<int>(at.column - left + static_cast<std::int64_t>(run.size()) - 1);
        continue;
      }
    }
    const Unit u = scanner.next();
    if (u.kind == Kind::Mark) {
      if (last < 0) continue;
      LaidCell& cell = cells[static_cast<std::size_t>(last)];
      if (cell.marks[0] == 0) {
        cell.marks[0] = u.character;
      } else if (cell.marks[1] == 0) {
        cell.marks[1] = u.character;
      }
      continue;
    }
    if (u.column >= right) break;
    last = -1;
    if (u.column + u.width <= left) continue;
    const auto byte = static_cast<std::int32_t>(u.offset);
    const std::int64_t first = std::max(u.column, left);
    const std::int64_t end = std::min(u.column + u.width, right);
    if (u.kind == Kind::Glyph && u.width == 2 && (u.column < left || end < u.column + 2)) {
      // Half a wide character cannot be drawn.
      cells[static_cast<std::size_t>(first - left)].byte = byte;
      continue;
    }
    for (std::int64_t c = first; c < end; ++c) {
      LaidCell& cell = cells[static_cast<std::size_t>(c - left)];
      cell.byte = byte;
      if (u.kind == Kind::Escaped) {
        cell.character = static_cast<unsigned char>(scanner.escape()[static_cast<std::size_t>(c - u.column)]);
        cell.escaped = true;
      } else if (u.kind == Kind::Glyph) {
        cell.character = c == u.column ? u.character : 0;
        cell.width = c == u.column ? static_cast<std::uint8_t>(u.width) : 0;
      }
    }
    last = static_cast<int>(first - left);
  }
}

LinePlace findColumn(const LineFormat& format, LineBytes& line, std::int64_t length, std::int64_t column,
                     LinePlace start) {
  if (format.charset == Charset::Cp437 && format.tabWidth == 0 && start.offset == start.column) {
    const std::int64_t at = std::clamp<std::int64_t>(column, 0, length);
    return {at, at};
  }
  Scanner scanner(format, line, length, start);
  LinePlace place = scanner.place();
  while (!scanner.atEnd()) {
    // Bytes of one cell each wholly left of the column go by in runs.
    const std::string_view run = scanner.simpleRun(column - scanner.place().column);
    if (!run.empty()) {
      scanner.skip(run.size());
      place = scanner.place();
      continue;
    }
    const Unit u = scanner.next();
    if (u.kind == Kind::Mark) continue;
    if (u.column + u.width > column) return {u.offset, u.column};
    place = scanner.place();
  }
  return place;
}

std::int64_t lineWidth(const LineFormat& format, LineBytes& line, std::int64_t length) {
  if (format.charset == Charset::Cp437 && format.tabWidth == 0) return length;
  Scanner scanner(format, line, length, {});
  while (!scanner.atEnd()) {
    const std::string_view run = scanner.simpleRun(length);
    if (run.empty()) {
      scanner.next();
    } else {
      scanner.skip(run.size());
    }
  }
  return scanner.place().column;
}

std::vector<std::int64_t> wrapRows(const LineFormat& format, LineBytes& line, std::int64_t length, int width) {
  width = std::max(width, 1);
  std::vector<std::int64_t> rows{0};
  std::int64_t rowStart = 0;
  while (true) {
    Scanner scanner(format, line, length, {rowStart, 0});
    std::int64_t breakAt = -1;  // the row after the last blank, which ends the row there
    bool afterBlank = false;
    std::int64_t next = -1;
    while (!scanner.atEnd()) {
      // Bytes of one cell each (a blank among them only as a space) go by
      // in runs as far as the edge: the last place after a blank is looked
      // for from the run's end, and the character at the edge, if it is
      // one of them, is the next unit's to judge.
      const LinePlace at = scanner.place();
      const std::string_view run = scanner.simpleRun(width - at.column);
      if (!run.empty()) {
        const std::size_t last = run.find_last_not_of(' ');
        if (last != std::string_view::npos) {
          const std::size_t blank = run.rfind(' ', last);
          if (blank != std::string_view::npos) {
            breakAt = at.offset + static_cast<std::int64_t>(blank) + 1;
          } else if (afterBlank) {
            breakAt = at.offset;
          }
        }
        afterBlank = run.back() == ' ';
        scanner.skip(run.size());
        continue;
      }
      const Unit u = scanner.next();
      if (u.kind == Kind::Mark) continue;
      if (afterBlank && !isBlank(u)) breakAt = u.offset;
      afterBlank = isBlank(u);
      if (u.column + u.width > width) {
        // A blank that does not fit ends the row where it stands; so does a
        // character that is the row's first (it could fit in no row).
        if (isBlank(u) || u.offset == rowStart) {
          next = u.offset + u.length;
          std::int64_t end = next;
          while (!scanner.atEnd()) {  // its marks stay with it
            const Unit m = scanner.next();
            if (m.kind != Kind::Mark) break;
            end = m.offset + m.length;
          }
          next = end;
        } else {
          next = breakAt > rowStart ? breakAt : u.offset;
        }
        break;
      }
    }
    if (next < 0 || next >= length) break;
    rows.push_back(next);
    rowStart = next;
  }
  return rows;
}

}  // namespace dolv
