// The wrap view (Alt-W, /LWRAP): a line wider than the text area continues on
// the rows below it, broken at the last blank before the edge (a word longer
// than a row at the edge; a wide character never split), each row after a
// line's first marked in its first column. The screen's top is a row: a
// line and the byte its row starts at, so a resize or a toggle keeps the
// place. Nothing is off to the side, so the view has no left column.
//
// Rows are found per line as a key needs them (the lines it shows or moves
// over), never for the whole document.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "document/document.h"
#include "screen/console.h"
#include "screen/render.h"
#include "screen/view_state.h"

namespace dolv {

// A row of the wrap view: its line and the line's byte it starts at.
struct RowPlace {
  std::int32_t line = 1;
  std::int64_t byte = 0;
  bool operator==(const RowPlace&) const = default;
};

// The rows of the lines one key looks at, for one width, each line broken
// once.
class WrapRows {
 public:
  // Kept in `cache` (the view's), which is emptied when it held another
  // document's or width's rows.
  WrapRows(Document& doc, int width, WrapCache& cache);
  // The byte offsets the rows of `line` start at (the first is 0).
  const std::vector<std::int64_t>& of(std::int32_t line);
  std::int32_t lineCount() const { return doc_.lineCount; }

  // The row that holds `place`'s byte.
  RowPlace rowOf(RowPlace place);
  // `n` rows below `place` (above when negative), as far as the document's
  // first or last row; `moved` (when given) gets how many rows that was.
  RowPlace step(RowPlace place, std::int64_t n, std::int64_t* moved = nullptr);
  // The document's last row.
  RowPlace lastRow();

 private:
  Document& doc_;
  int width_;
  std::int64_t fileEnd_ = INT64_MAX;
  std::deque<std::pair<std::int32_t, std::vector<std::int64_t>>>& lines_;  // the few lines looked at
};

// The top row of the view: (topLine, topByte), moved to the start of its row.
RowPlace topRow(WrapRows& rows, const ViewState& view);
void setTopRow(ViewState& view, RowPlace place);

// The last document line with a row on the screen.
std::int32_t lastLineShown(Console& console, Document& doc, ViewState& view);

// Draws the text rows of the wrap view from the top row on.
void drawWrappedText(Console& console, RenderInputs& in);

// Whether the row that holds `byte` of `line` is among the rows shown.
bool rowShown(Console& console, Document& doc, ViewState& view, std::int32_t line, std::int64_t byte);
// The top row put `above` rows over the row that holds `byte` of `line`
// (less where the document starts sooner).
void showRow(Console& console, Document& doc, ViewState& view, std::int32_t line, std::int64_t byte, int above);

// Alt-W: the wrap view on or off. The top line stays; on, from its first
// row, and found text that was in view stays in view.
void toggleWrap(Console& console, Document& doc, ViewState& view, const SearchState& search);

// A key of the wrap view: Down and Up by one row, PgDn and PgUp by the rows
// shown less the overlap, Home and End to the first and last rows, the
// horizontal keys quiet. Returns whether to redraw; nothing for a key whose
// binding is the view's without wrap.
std::optional<bool> wrapMovement(Console& console, Document& doc, ViewState& view, int code);

}  // namespace dolv
