#include "screen/render.h"

#include <algorithm>
#include <array>
#include <vector>

#include "screen/mouse.h"
#include "screen/status_line.h"
#include "screen/text_row.h"
#include "screen/wrap_view.h"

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

void buildRuler(ViewState& view, int width) {
  if (view.rulerTemplate.size() < 89) view.rulerTemplate = buildRulerTemplate();
  const int left = std::max<int>(view.leftColumn, 1);
  width = std::max(width, 0);
  // The template's pattern repeats every ten columns, as far as the screen
  // is wide: document column d shows what template position
  // ((left - 1) mod 10) + (d - left + 1) holds, its tens past the 89th.
  const int offset = (left - 1) % 10;
  view.rulerLine.resize(static_cast<std::size_t>(width));
  for (int s = 1; s <= width; ++s) {
    const int p = offset + s;
    view.rulerLine[static_cast<std::size_t>(s - 1)] = view.rulerTemplate[static_cast<std::size_t>(p <= 89 ? p - 1 : 79 + (p - 80) % 10)];
  }
  // Each label stands left of the stop of its column, when that stop is on the screen.
  const int g = ((left - 1) / 10) * 10;
  for (std::int64_t n = g + 10; n - left + 1 <= width; n += 10) {
    const std::string label = std::to_string(n / 10);
    const std::int64_t p = n - left;
    const std::int64_t first = p - static_cast<std::int64_t>(label.size()) + 1;
    if (first >= 1) view.rulerLine.replace(static_cast<std::size_t>(first - 1), label.size(), label);
  }
  view.rulerColumn = view.leftColumn;
}

namespace {

// The text rows `first` to `last` - 1 (0 is screen row 2), each its line's
// cells from the left column on, as wide as the screen. The first window is
// read as for any redraw (one read, which holds the whole screen when its
// lines are short), unless `reuseWindow`; a row whose bytes the window does
// not hold reads the window anew from that row's place, and the rows after
// it are served by that read, so with long lines every row shows its line.
void drawTextRows(Console& console, RenderInputs& in, int first, int last, bool reuseWindow) {
  const ViewState& view = in.view;
  Document& doc = in.document;
  const ColourTable& colours = in.colours;
  const std::int32_t top = view.topLine;
  const std::int32_t bottom = std::min<std::int32_t>(top + view.pageLines + 2, doc.lineCount);
  const std::int64_t left = std::max<std::int64_t>(view.leftColumn, 1) - 1;

  const int rows = std::min<int>({bottom - top + 1, console.rows(), last});
  if (first >= rows) return;
  std::int64_t fileEnd = INT64_MAX;
  if (!reuseWindow) {
    fetchTextWindow(doc, lineStart(doc, top + first));
    if (doc.textWindow.size() < static_cast<std::size_t>(kWindowBytes))
      fileEnd = doc.windowStart + static_cast<std::int64_t>(doc.textWindow.size());
  }
  const std::uint8_t found = colours.found().attribute;
  for (int i = first; i < rows; ++i) {
    const std::int32_t t = top + i;
    const bool marked = in.marks.markTop <= t && t <= in.marks.markBottom;
    const std::uint8_t text = marked ? colours.marked().attribute : colours.regular().attribute;
    FoundSpan hit;
    if (t == in.search.foundLine && in.search.foundLength > 0) hit = {in.search.foundColumn - 1, in.search.foundLength};
    // The other occurrences show while there is a hit, on every row.
    drawTextRow(console, i + 2, doc, t, left, console.columns(), {text, found, otherFoundAttribute(text, found)}, hit,
                in.search.foundLength > 0 ? &in.search.findOccurrences : nullptr, fileEnd);
  }
}

TextRowsLook lookOf(const Console& console, const RenderInputs& in) {
  const ColourTable& colours = in.colours;
  return {console.rows(),
          console.columns(),
          in.view.pageLines,
          in.document.lineCount,
          in.view.leftColumn,
          in.marks.markTop,
          in.marks.markBottom,
          in.search.foundLine,
          in.search.foundColumn,
          static_cast<std::size_t>(std::max(in.search.foundLength, 0)),
          makeAttribute(colours.regular().foreground, colours.regular().background),
          colours.regular().attribute,
          colours.marked().attribute,
          colours.found().attribute,
          in.view.rulerOn,
          colours.status().attribute};
}

}  // namespace

void redrawScreen(Console& console, RenderInputs& in) {
  ViewState& view = in.view;
  const Document& doc = in.document;
  const ColourTable& colours = in.colours;
  const int statusRow = view.pageLines + 5;
  const int width = console.columns();

  // A message the last operation left on a row stays through this redraw.
  std::vector<Cell> kept;
  int keepRow = in.run.keepRow;
  in.run.keepRow = 0;
  if (keepRow >= 1 && keepRow <= console.rows()) {
    for (int c = 1; c <= width; ++c) kept.push_back(console.readCell(keepRow, c));
  }

  if (view.rulerOn == 1 && (view.rulerColumn != view.leftColumn || view.rulerLine.size() != static_cast<std::size_t>(width)))
    buildRuler(view, width);
  // The first row's 80 columns, cut at a narrower screen's edge.
  const std::string_view firstRow =
      std::string_view(view.rulerOn == 1 ? view.rulerLine : in.run.keyHintLine).substr(0, static_cast<std::size_t>(width));

  // The text rows as the last redraw left them, moved, when only the top
  // line differs: one key's scroll draws the one line that came in.
  const bool drawable = doc.lineCount > 0 && view.topLine >= 1 && view.topLine <= doc.lineCount;
  const TextRowsLook look = lookOf(console, in);
  const int textRows = view.pageLines + 3;
  const DrawnText& drawn = view.drawn;
  const std::int32_t shift = view.topLine - drawn.topLine;
  const bool move = drawn.valid && drawable && !view.wrap && kept.empty() && statusRow == console.rows() &&
                    drawn.consoleChanges == console.changeCount() && drawn.look == look && shift < textRows &&
                    -shift < textRows;

  console.setColours(colours.regular().foreground, colours.regular().background);
  if (move) {
    console.scrollRows(2, statusRow - 1, shift);
  } else {
    console.clearScreen();
  }
  // The first row and the status line are in the status colours to the
  // screen's right edge, past their 80 columns of text.
  console.setColours(colours.status().foreground, colours.status().background);
  // Rows moved under a first row of the same look leave it as it was drawn.
  if (!move) {
    if (static_cast<int>(firstRow.size()) < width) console.clearRows(1, 1);
    console.writeCells(firstRow, 1, 1, colours.status().attribute, false);
  }

  console.moveCursor(statusRow, 1);
  FormatValue values[6];
  std::size_t count = 0;
  // A program of this version's dolv-attach holds its title in UTF-8; the
  // first version's, in code page 437.
  const bool utf8Title = doc.textBytes >= 0;
  values[count++] = utf8Title ? std::string_view() : std::string_view(in.title);
  if (!in.date.empty()) values[count++] = std::string_view(in.date);
  values[count++] = std::int64_t{view.topLine};
  values[count++] = std::int64_t{doc.lineCount};
  // Nothing is off to the side in the wrap view: its rows start at column 1.
  values[count++] = std::int64_t{view.wrap ? 1 : view.leftColumn};
  values[count++] = std::int64_t{doc.longestLine};
  const std::span<const FormatValue> shown(values, count);
  // The template as printed: the run's own, or one fitted to the row.
  FittedStatus fitted;
  std::string_view printed = in.run.statusTemplate;
  const bool plainStatus = statusFits(printed, shown, width);
  if (plainStatus) {
    // Past the template the row is blank in the status colours from the
    // redraw before, when only rows moved since.
    if (static_cast<int>(printed.size()) < width && !(move && drawn.plainStatus)) console.clearRows(statusRow, statusRow);
    console.printFormatted(printed, shown);
  } else {
    fitted = fitStatusTemplate(printed, shown, width);
    printed = fitted.printTemplate;
    console.clearRows(statusRow, statusRow);
    console.printFormatted(printed, fitted.values);
  }
  // The title's field is the first one, while the title has one: the
  // fields after it give way first.
  const std::size_t field = printed.find('\\');
  const std::size_t fieldEnd = field == std::string_view::npos ? field : printed.find('\\', field + 1);
  if (utf8Title && fieldEnd != std::string_view::npos) {
    drawTextField(console, statusRow, static_cast<int>(field) + 1, static_cast<int>(fieldEnd - field) + 1, in.title,
                  colours.status().attribute);
  }

  if (in.run.mouseButtons > 0 && view.rulerOn == 0) {
    mouseShow(console);
    MouseCell cell = mouseCell(console);
    mouseMoveTo(console, cell.row, cell.column);
  }

  console.setColours(colours.regular().foreground, colours.regular().background);

  if (move) {
    if (shift > 0)
      drawTextRows(console, in, textRows - shift, textRows, true);
    else
      drawTextRows(console, in, 0, -shift, true);
  } else if (drawable && view.wrap) {
    drawWrappedText(console, in);
  } else if (drawable) {
    drawTextRows(console, in, 0, textRows, false);
  }

  // From here on, what prompts and messages print lies over this screen.
  console.forgetPrinted();
  if (!kept.empty()) {
    for (int c = 1; c <= width; ++c) {
      const Cell& k = kept[static_cast<std::size_t>(c - 1)];
      if (k.width != 0) console.writeCell(keepRow, c, k);  // a right half comes with its character
    }
    console.markPrinted(keepRow);
  }
  view.drawn =
      DrawnText{drawable && kept.empty() && statusRow == console.rows(), view.topLine, console.changeCount(), look, plainStatus};
}

}  // namespace dolv
