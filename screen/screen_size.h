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

}  // namespace dolv
