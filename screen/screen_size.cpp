/*
 * Chooses the screen's size and keeps view.pageLines five below the console's row count. With
 * fitWindow set, the mode functions only set view.filled and leave the sizing to
 * fitScreenToTerminal; otherwise they pick a fixed row count. The last three functions derive
 * paging and copying distances from the rows the terminal can really show.
 */
#include "screen/screen_size.h"

#include <algorithm>

namespace dolv {
namespace {

constexpr int kNormalRows = 25;

}  // namespace

void startScreenSize(Console& console, ViewState& view, bool largest) {
  if (view.fitWindow) {
    view.filled = true;
    fitScreenToTerminal(console, view);
  } else if (largest) {
    selectLargestMode(console, view);
  } else {
    view.pageLines = kNormalRows - 5;
    console.setScreenRows(kNormalRows);
  }
}

void selectLargestMode(Console& console, ViewState& view) {
  if (view.fitWindow) {
    view.filled = true;
    fitScreenToTerminal(console, view);
    return;
  }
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
  if (view.fitWindow) {
    // Here 25 rows would be no smaller than the filled screen, so there is nothing to switch to.
    if (view.filled && console.terminal().rows() <= kNormalRows) return;
    view.filled = !view.filled;
    fitScreenToTerminal(console, view);
    return;
  }
  if (view.pageLines > 20) {
    view.pageLines = 20;
    console.setScreenRows(kNormalRows);
  } else {
    selectLargestMode(console, view);
  }
}

bool fitScreenToTerminal(Console& console, ViewState& view) {
  if (!view.fitWindow) return false;
  console.setWrapClearsRow(true);
  Terminal& terminal = console.terminal();
  const int rows = view.filled ? std::clamp(terminal.rows(), kMinFittedRows, kMaxTerminalRows) : kNormalRows;
  const int columns = std::clamp(terminal.columns(), 1, kMaxTerminalColumns);
  // Set before the early return, so pageLines is right even when the console already has this
  // size.
  view.pageLines = static_cast<std::int16_t>(rows - 5);
  if (rows == console.rows() && columns == console.columns()) return false;
  console.setScreenSize(rows, columns);
  return true;
}

int visibleTextRows(Console& console, const ViewState& view) {
  const int screenRows = view.pageLines + 5;
  return std::max(std::min(console.terminal().rows(), screenRows) - 2, 0);
}

// A 25-row screen shown whole has 23 text rows and pages by 20; with 4 terminal rows, 2 - 3 is
// raised to 1, so paging still moves.
int pageStep(Console& console, const ViewState& view) { return std::max(visibleTextRows(console, view) - 3, 1); }

int screenCopyLines(Console& console, const ViewState& view) {
  const int shown = std::max(visibleTextRows(console, view), 1);
  return view.fitWindow ? shown : std::min(shown, 23);
}

}  // namespace dolv
