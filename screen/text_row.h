// One text row of the document screen: a document line's cells from a
// display column on, read from the program file as the row needs, in the
// row's colours, with the search hit and the other occurrences of the search
// text drawn over the cells of the characters they cover, and the visible
// forms of what the screen may not show as it is ("<E9>") in the row's
// colours reversed, so they cannot pass for text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "screen/console.h"
#include "screen/line_layout.h"
#include "screen/view_state.h"

namespace dolv {

// The bytes of a document line, read through the document's text window:
// a row is served from the window when it holds the row's bytes, and the
// window is read anew from the row's place when not, so the rows that follow
// are served by the same read. Reading a long line's bytes left of the view
// (scanning for a display column) goes in pieces larger than the window.
// `fileEnd` is where a read found the file to end (INT64_MAX while none
// has): no read is made from there on, so rows of a file that shrank after
// it was opened show empty without a read each.
class DocumentLine final : public LineBytes {
 public:
  DocumentLine(Document& doc, std::int32_t line, std::int64_t& fileEnd);
  std::string_view bytesAt(std::int64_t offset) override;
  std::int64_t length() const { return length_; }
  // While scanning, reads that miss the window read long pieces of their own.
  void setScanning(bool scanning) { scanning_ = scanning; }

 private:
  Document& doc_;
  std::int64_t& fileEnd_;
  std::int64_t start_;   // file position of the line's first byte
  std::int64_t length_;  // bytes of the line, without its line end
  bool scanning_ = false;
  std::string piece_;
};

struct TextRowColours {
  std::uint8_t text = 0x07;   // regular or marked
  std::uint8_t found = 0x70;  // the search hit
  std::uint8_t other = 0x07;  // other occurrences of the search text
};

// The attribute of a visible form's cell drawn in `attribute`: its colours
// exchanged.
std::uint8_t reversedAttribute(std::uint8_t attribute);

// The colours of other occurrences of the search text: the hit's foreground
// over the text's background, or the hit's colours when those are the
// text's own.
std::uint8_t otherFoundAttribute(std::uint8_t text, std::uint8_t found);

// Draws display columns [left, left + width) (from 0) of `line` on screen
// row `row` from column 1: every cell the line covers, nothing past its end.
// `hit` is the search hit's bytes in the line (length 0: none); `others`,
// when it is set, finds the other occurrences among the row's bytes. The hit
// shows only when its first character is in view, as the found text always
// has. `fileEnd` as for DocumentLine, kept from row to row.
void drawTextRow(Console& console, int row, Document& doc, std::int32_t line, std::int64_t left, int width,
                 const TextRowColours& colours, FoundSpan hit, const FindOccurrences* others, std::int64_t& fileEnd);

// The wrap view (screen/wrap_view.h): the byte offsets where the rows of
// `line` start, broken to `width` columns for its first row and one column
// less for the rows after it, which carry the continuation mark.
std::vector<std::int64_t> wrappedRows(Document& doc, std::int32_t line, int width, std::int64_t& fileEnd);

// The first column of a continuation row: an arrow, a glyph of code page 437
// (so a terminal outside a UTF-8 locale shows its ASCII approximation).
inline constexpr char32_t kContinuationMark = U'\u2192';

// The wrap view's row of `line` that starts at byte `from` and ends before
// byte `to` (the rows wrappedRows gives), laid out as a line of its own from
// there (tab stops counting from the row's start), `width` cells from
// screen column 1; a row after the line's first (`from` > 0) starts with
// kContinuationMark and its text one column on. The hit shows over every
// cell it covers on the row, also where it runs on from the row before.
void drawWrappedRow(Console& console, int row, Document& doc, std::int32_t line, std::int64_t from, std::int64_t to,
                    int width, const TextRowColours& colours, FoundSpan hit, const FindOccurrences* others,
                    std::int64_t& fileEnd);

// Draws `utf8` (text from outside, such as a title) from screen column
// `column` on, `width` cells in `attribute` (padded with blanks, cut where
// it is wider): its characters by display columns, controls as glyphs,
// bytes that are no UTF-8 in their visible form.
void drawTextField(Console& console, int row, int column, int width, std::string_view utf8, std::uint8_t attribute);

}  // namespace dolv
