// The document screen, drawn completely from the view records after every
// command: row 1 carries the key-hint line (or the mouse button bar) or the
// column ruler, the rows below show consecutive document lines from the top
// line on and from the left column on, read through one text window, and the
// last row is the status line with title, date and position. Marked lines
// take the marked-text colours over their written cells; the text the last
// search found is overlaid in the found-text colours.
#pragma once

#include <string>

#include "document/document.h"
#include "screen/console.h"
#include "screen/view_state.h"

namespace dolv {

struct RenderInputs {
  Document& document;
  ViewState& view;
  const MarkRange& marks;
  const SearchState& search;
  RunValues& run;
  const ColourTable& colours;
  const std::string& title;
  const std::string& date;
};

void redrawScreen(Console& console, RenderInputs& in);

// 89 characters: 209 everywhere, 216 at positions 5, 15, ..., 85 and ".0"
// at positions 10-11, 20-21, ..., 80-81.
std::string buildRulerTemplate();
// rulerLine for view.leftColumn, `width` columns of view.rulerTemplate's
// pattern; sets rulerColumn.
void buildRuler(ViewState& view, int width = kScreenColumns);

}  // namespace dolv
