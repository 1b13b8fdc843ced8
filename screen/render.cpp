#include "screen/render.h"

#include <algorithm>
#include <vector>

#include "screen/mouse.h"

namespace dolv {

std::string buildRulerTemplate() {
  std::string ruler(89, static_cast<char>(209));
  for (int p = 5; p <= 85; p += 10) ruler[p - 1] = static_cast<char>(216);
  for (int p = 10; p <= 80; p += 10) {
    ruler[p - 1] = '.';
    ruler[p] = '0';
  }
  return ruler;
}

void buildRuler(ViewState& view) {
  if (view.rulerTemplate.size() < 89) view.rulerTemplate = buildRulerTemplate();
  int left = std::max<int>(view.leftColumn, 1);
  view.rulerLine = view.rulerTemplate.substr((left - 1) % 10, 80);
  int g = ((left - 1) / 10) * 10;
  for (int n = g + 10; n <= g + 80; n += 10) {
    std::string label = std::to_string(n / 10);
    int p = n - left;
    int first = p - static_cast<int>(label.size()) + 1;
    if (first >= 1) view.rulerLine.replace(first - 1, label.size(), label);
  }
  view.rulerColumn = view.leftColumn;
}

void redrawScreen(Console& console, RenderInputs& in) {
  ViewState& view = in.view;
  const Document& doc = in.document;
  const ColourTable& colours = in.colours;
  const int statusRow = view.pageLines + 5;

  // A message the last operation left on a row stays through this redraw.
  std::vector<Cell> kept;
  int keepRow = in.run.keepRow;
  in.run.keepRow = 0;
  if (keepRow >= 1 && keepRow <= console.rows()) {
    for (int c = 1; c <= kScreenColumns; ++c) kept.push_back(console.readCell(keepRow, c));
  }

  console.setColours(colours.regular().foreground, colours.regular().background);
  console.clearScreen();
  console.setColours(colours.status().foreground, colours.status().background);

  if (view.rulerOn == 1) {
    if (view.rulerColumn != view.leftColumn) buildRuler(view);
    console.writeCells(view.rulerLine, 1, 1, colours.status().attribute, false);
  } else {
    console.writeCells(in.run.keyHintLine, 1, 1, colours.status().attribute, false);
  }

  console.moveCursor(statusRow, 1);
  std::vector<FormatValue> values{in.title};
  if (!in.date.empty()) values.emplace_back(in.date);
  values.emplace_back(std::int64_t{view.topLine});
  values.emplace_back(std::int64_t{doc.lineCount});
  values.emplace_back(std::int64_t{view.leftColumn});
  values.emplace_back(std::int64_t{doc.longestLine});
  console.printFormatted(in.run.statusTemplate, values);

  if (in.run.mouseButtons > 0 && view.rulerOn == 0) {
    mouseShow(console);
    MouseCell cell = mouseCell(console);
    mouseMoveTo(console, cell.row, cell.column);
  }

  console.setColours(colours.regular().foreground, colours.regular().background);

  if (doc.lineCount > 0 && view.topLine >= 1 && view.topLine <= doc.lineCount) {
    const int L = doc.terminatorLength;
    const std::int32_t top = view.topLine;
    const std::int32_t bottom = std::min<std::int32_t>(top + view.pageLines + 2, doc.lineCount);
    const std::int32_t position = doc.lineIndex[top - 1] + L;
    fetchTextWindow(in.document, position);
    std::int64_t r = static_cast<std::int64_t>(position) - doc.windowStart + 1;
    if (r < 1) r = 1;
    const std::size_t left = static_cast<std::size_t>(std::max<int>(view.leftColumn, 1));
    const std::size_t foundLength = in.search.searchText.size();
    for (std::int32_t t = top; t <= bottom; ++t) {
      const std::int32_t length = doc.lineIndex[t] - doc.lineIndex[t - 1] - L;
      const int row = t - top + 2;
      if (length > 0) {
        std::string_view text = r <= INT32_MAX ? cutLine(doc, static_cast<std::int32_t>(r), length) : std::string_view();
        if (text.size() >= left) {
          std::string_view shown = text.substr(left - 1, kScreenColumns);
          bool marked = in.marks.markTop <= t && t <= in.marks.markBottom;
          console.writeCells(shown, row, 1, marked ? colours.marked().attribute : colours.regular().attribute, false);
        }
        if (t == in.search.foundLine && in.search.foundColumn >= view.leftColumn && in.search.foundColumn >= 1) {
          std::size_t from = static_cast<std::size_t>(in.search.foundColumn) - 1;
          int column = in.search.foundColumn - view.leftColumn + 1;
          if (from < text.size() && column <= kScreenColumns) {
            std::string_view found = text.substr(from, std::min<std::size_t>(foundLength, kScreenColumns - column + 1));
            console.writeCells(found, row, column, colours.found().attribute, false);
          }
        }
      }
      r += static_cast<std::int64_t>(length) + L;
    }
  }

  if (!kept.empty()) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      const Cell& k = kept[c - 1];
      console.writeCells(std::string(1, static_cast<char>(k.character)), keepRow, c, k.attribute, false);
    }
  }
}

}  // namespace dolv
