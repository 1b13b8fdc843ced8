// The 25, 43 and 50 row modes. Everything else on the screen follows from
// pageLines (screen rows minus 5). A terminal of at least 50 rows counts as a
// VGA-class display, one of at least 43 rows as EGA-class.
#pragma once

#include "screen/console.h"
#include "screen/view_state.h"

namespace dolv {

// pageLines = 45 on a VGA-class display, else 38 on an EGA-class one, else
// 20; the console switches to pageLines + 5 rows.
void selectLargestMode(Console& console, ViewState& view);
// Back to 25 rows from a larger mode; otherwise the largest mode.
void toggleScreenSize(Console& console, ViewState& view);

// The text rows the user sees: pageLines + 3, or on a terminal with fewer
// rows than the screen (its last row shows the status line, the text rows
// below its second-last row are cut off) the terminal's rows less 2, at
// least 0. Paging, End, Alt-B and the copy of the screen's lines work on
// these rows, so a short terminal never skips a line.
int visibleTextRows(Console& console, const ViewState& view);
// How far PgUp and PgDn move: the visible text rows less an overlap of 3
// (pageLines at full height), at least 1.
int pageStep(Console& console, const ViewState& view);

}  // namespace dolv
