// The screen modes. Everything on the screen follows from pageLines (screen
// rows minus 5) and the console's columns.
//
// Under /-FIT the first version's modes: 80 columns by 25, 43 or 50 rows; a
// terminal of at least 50 rows counts as a VGA-class display, one of at
// least 43 rows as EGA-class. Under /FIT (view.fitWindow) the screen is the
// terminal's window: always its width, and its height in the filled mode
// (the start, and the largest mode), which follows a resize; or 25 rows, the
// normal mode that Alt-E gives from the filled one on a terminal of more
// than 25 rows.
#pragma once

#include "screen/console.h"
#include "screen/view_state.h"

namespace dolv {

// The fewest rows a fitted screen has: the first row, one text row and the
// status line. A smaller terminal shows the screen cut.
inline constexpr int kMinFittedRows = 3;

// The first screen's mode: under /FIT the filled mode; under /-FIT the
// largest mode when `largest` (/EGA or /VGA), else 25 rows.
void startScreenSize(Console& console, ViewState& view, bool largest);

// /-FIT: pageLines = 45 on a VGA-class display, else 38 on an EGA-class one,
// else 20; the console switches to pageLines + 5 rows. /FIT: the filled mode.
void selectLargestMode(Console& console, ViewState& view);
// Back to 25 rows from a larger mode; otherwise the largest mode. On a
// fitted terminal of 25 rows or fewer the filled mode stays.
void toggleScreenSize(Console& console, ViewState& view);

// /FIT: the console made the size the mode asks of the terminal as it is
// now, and pageLines set to match. Returns true when the size changed (the
// model is then blank). Nothing under /-FIT.
bool fitScreenToTerminal(Console& console, ViewState& view);

// The text rows the user sees: pageLines + 3, or on a terminal with fewer
// rows than the screen (its last row shows the status line, the text rows
// below its second-last row are cut off) the terminal's rows less 2, at
// least 0. Paging, End, Alt-B and the copy of the screen's lines work on
// these rows, so a short terminal never skips a line.
int visibleTextRows(Console& console, const ViewState& view);
// How far PgUp and PgDn move: the visible text rows less an overlap of 3
// (pageLines at full height), at least 1.
int pageStep(Console& console, const ViewState& view);
// The lines the "S" copy writes: the text rows shown, under /-FIT 23 at most
// as in every mode of the first version.
int screenCopyLines(Console& console, const ViewState& view);

// The text area's width: the console's columns (80 under /-FIT). Right, Tab,
// Ctrl-Right and a search hit's place are reckoned with it.
inline int textWidth(const Console& console) { return console.columns(); }

}  // namespace dolv
