/*
 * Keeps pageLines and the console's row count in step, the rows being pageLines + 5, and derives
 * the visible text rows and the paging distance.
 */
#include "screen/screen_size.h"

#include <algorithm>

namespace dolv {

void selectLargestMode(Console& console, ViewState& view) {
  if (console.vgaPresent()) {
    view.pageLines = 45;
  } else if (console.egaPresent()) {
    view.pageLines = 38;
  } else {
    view.pageLines = 20;
  }
  console.setScreenRows(view.pageLines + 5);
}

void toggleScreenSize(Console& console, ViewState& view) {
  if (view.pageLines > 20) {
    view.pageLines = 20;
    console.setScreenRows(25);
  } else {
    selectLargestMode(console, view);
  }
}

int visibleTextRows(Console& console, const ViewState& view) {
  const int screenRows = view.pageLines + 5;
  // A 50-row screen on a 30-row terminal gives 28 rows, and pageStep then moves 25 lines.
  return std::max(std::min(console.terminal().rows(), screenRows) - 2, 0);
}

int pageStep(Console& console, const ViewState& view) { return std::max(visibleTextRows(console, view) - 3, 1); }

}  // namespace dolv
