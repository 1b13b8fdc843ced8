#include "app/window_fit.h"

#include <algorithm>
#include <vector>

#include "app/command_loop.h"
#include "screen/screen_size.h"
#include "screen/wrap_view.h"

namespace dolv {
namespace {

// Found text that was in view before the resize stays in view: the top line
// moves only as far as the found line needs, the left column only as far as
// the found text's last column needs (never right of its first).
void keepFoundInView(Viewer& v, int rowsBefore, int columnsBefore) {
  const SearchState& s = v.search;
  ViewState& view = v.view;
  if (s.foundLength <= 0 || s.foundLine <= 0) return;
  const int rowsNow = std::max(visibleTextRows(v.console, view), 1);
  if (view.topLine <= s.foundLine && s.foundLine < view.topLine + rowsBefore &&
      s.foundLine >= view.topLine + rowsNow) {
    view.topLine = static_cast<decltype(view.topLine)>(s.foundLine - rowsNow + 1);
  }
  const std::int64_t first = s.foundColumn;
  const std::int64_t last = first + s.foundLength - 1;
  const int columnsNow = textWidth(v.console);
  const std::int64_t left = view.leftColumn;
  if (first >= left && last <= left + columnsBefore - 1 && last > left + columnsNow - 1) {
    view.leftColumn = static_cast<decltype(view.leftColumn)>(std::max<std::int64_t>(std::min(first, last - columnsNow + 1), 1));
  }
}

}  // namespace

void watchTerminalSize(Viewer& viewer) {
  if (!viewer.view.fitWindow) return;
  viewer.console.setResizeHandler([&viewer] { followTerminalSize(viewer); });
}

void followTerminalSize(Viewer& v) {
  Console& c = v.console;
  const int rowsBefore = c.rows();
  const int columnsBefore = c.columns();
  const int textRowsBefore = std::max(v.view.pageLines + 3, 1);

  // What prompts and messages printed over the screen, row by row.
  const Console::PrintedRows printed = c.printedRows();
  const int first = std::max(printed.first, 1);
  const int last = std::min(printed.last, rowsBefore);
  std::vector<Cell> kept;
  for (int r = first; r <= last; ++r)
    for (int col = 1; col <= columnsBefore; ++col) kept.push_back(c.readCell(r, col));
  const int cursorRow = c.cursorRow();
  const int cursorColumn = c.cursorColumn();
  const Colours colours = c.colours();

  // In the wrap view the top row keeps its place by its byte; found text
  // shown before is put back in view, on the fourth row as a search puts it.
  const SearchState& s = v.search;
  const bool found = s.foundLength > 0 && s.foundLine >= 1 && s.foundLine <= v.document.lineCount;
  const std::int64_t hit = std::max(s.foundColumn - 1, 0);
  const bool foundRowShown = v.view.wrap && found && rowShown(c, v.document, v.view, s.foundLine, hit);

  if (!fitScreenToTerminal(c, v.view)) return;
  if (!v.view.wrap) {
    keepFoundInView(v, textRowsBefore, columnsBefore);
  } else if (foundRowShown && !rowShown(c, v.document, v.view, s.foundLine, hit)) {
    showRow(c, v.document, v.view, s.foundLine, hit, std::min(3, std::max(visibleTextRows(c, v.view) - 1, 0)));
  }
  redrawScreen(v);
  if (v.run.repaint) {
    v.run.repaint();
    return;
  }

  // The printed rows where they were; the status row stays the last row. A
  // row is cut at a narrower screen's edge and carried on to a wider one's in
  // the colours of its last cell, as a prompt's row is cleared to the edge.
  const int columnsNow = c.columns();
  for (int r = first; r <= last; ++r) {
    const int row = r == rowsBefore ? c.rows() : r;
    if (row >= c.rows() && r != rowsBefore) continue;
    const Cell* cells = kept.data() + static_cast<std::ptrdiff_t>(r - first) * columnsBefore;
    for (int col = 1; col <= columnsNow; ++col) {
      const Cell& cell = cells[std::min(col, columnsBefore) - 1];
      if (col <= columnsBefore && cell.width == 0) continue;  // the wide character before it wrote it
      c.writeCell(row, col, col <= columnsBefore ? cell : Cell{U' ', cell.attribute});
    }
    c.markPrinted(row);
  }
  c.setColours(colours.foreground, colours.background);
  if (cursorRow >= first && cursorRow <= last) {
    c.moveCursor(cursorRow == rowsBefore ? c.rows() : std::min(cursorRow, c.rows() - 1),
                 std::min(cursorColumn, columnsNow));
  }
}

}  // namespace dolv
