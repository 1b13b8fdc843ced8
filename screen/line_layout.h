// One document line laid out on the screen by display columns. A line is its
// bytes in the document's charset; each character takes the cells it takes
// on a terminal: a tab runs to its stop, a wide character takes two cells, a
// combining mark joins the cell before it, and what may not be shown as it is
// (a byte the charset does not define, a C1 control) takes the cells of its
// visible form, "<E9>" or "<U+0085>". Every cell remembers the byte it comes
// from, so a search hit, given in bytes, is drawn over the cells it covers.
//
// The bytes come through a LineBytes reader in pieces, so a line of any
// length is laid out at any column without being held whole. In a code page
// 437 text without tab stops every byte is one cell, as in the first version.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/charset.h"

namespace dolv {

struct LineFormat {
  Charset charset = Charset::Cp437;
  int tabWidth = 0;  // tab stops every tabWidth columns; 0: a tab shows as its glyph
};

// The bytes of one line, read on demand. bytesAt(offset) returns the line's
// bytes from `offset` (0 <= offset < the line's length) on: at least 64 of
// them, or all that are left of the line when fewer are; it may return more.
// A view stays valid until the next call.
class LineBytes {
 public:
  virtual ~LineBytes() = default;
  virtual std::string_view bytesAt(std::int64_t offset) = 0;
};

// A line held whole in memory.
class HeldLine final : public LineBytes {
 public:
  explicit HeldLine(std::string_view bytes) : bytes_(bytes) {}
  std::string_view bytesAt(std::int64_t offset) override { return bytes_.substr(static_cast<std::size_t>(offset)); }

 private:
  std::string_view bytes_;
};

// A place in a line where a character starts: its byte offset and the
// display column (from 0) of its first cell.
struct LinePlace {
  std::int64_t offset = 0;
  std::int64_t column = 0;
};

// One cell of a laid-out row.
struct LaidCell {
  char32_t character = U' ';  // 0: the right half of a wide character
  char32_t marks[2] = {};     // combining characters drawn with it (0 = none)
  std::uint8_t width = 1;     // 2: a wide character, whose right half is the next cell
  bool escaped = false;       // a cell of a visible form, drawn so that it cannot pass for text
  std::int32_t byte = -1;     // offset in the line of the character's first byte; -1 past the line's end
  bool operator==(const LaidCell&) const = default;
};

// The cells of display columns [left, left + width) (from 0) of a line of
// `length` bytes, into `cells` (resized to `width`). A wide character that an
// edge cuts is one blank cell (keeping its byte); columns past the line's
// end are blanks of byte -1. `start`, when given, is a place of the line at
// or left of `left` to begin the reading at (see findColumn).
void layoutRow(const LineFormat& format, LineBytes& line, std::int64_t length, std::int64_t left, int width,
               std::vector<LaidCell>& cells, LinePlace start = {});

// The character that covers display column `column` of the line (the end of
// the line when the line is narrower), read from `start` on. A row laid out
// from it needs to read nothing left of it.
LinePlace findColumn(const LineFormat& format, LineBytes& line, std::int64_t length, std::int64_t column,
                     LinePlace start = {});

// The line's width in display columns.
std::int64_t lineWidth(const LineFormat& format, LineBytes& line, std::int64_t length);

// The wrap view: the byte offsets where the rows of a line start when it is
// broken into rows of `width` columns (at least 1): after the last blank
// before the edge, or at the edge where a row holds no blank; a wide
// character is never split. The first row starts at 0; an empty line has one
// row. Each row is laid out as a line of its own from its offset, tab stops
// counting from the row's start.
std::vector<std::int64_t> wrapRows(const LineFormat& format, LineBytes& line, std::int64_t length, int width);

}  // namespace dolv
