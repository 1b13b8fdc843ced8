#include "ops/help.h"

#include <string>

#include "ops/viewer.h"
#include "screen/wait_for_key.h"

namespace dolv {

namespace {

void drawHelp(Viewer& viewer) {
  Console& console = viewer.console;
  RunValues& run = viewer.run;
  console.clearScreen();

  // In the 25-row mode the glyph block would be loaded here to fill
  // glyphTrailer; no terminal can take replacement shapes, so there is
  // nothing to load and the trailer stays as it is (empty).
  if (viewer.view.pageLines != 20) run.glyphTrailer.clear();
  console.printText(std::string(kCreditAuthor) + run.glyphTrailer + std::string(kCreditFirm), true);

  // A line that ends in the last column has already moved the cursor on to
  // the next row; a line break after it would leave an empty row in the list.
  const auto width = static_cast<std::size_t>(console.columns());
  for (std::string_view line : kHelpKeyLines) console.printText(line, line.empty() || line.size() % width != 0);
  console.printText("", true);

  const MarkRange& marks = viewer.marks;
  if (marks.markTop == 0) {
    console.printText(kNoMarks, true);
  } else {
    console.printText("Lines marked:  " + std::to_string(marks.markTop) + " to " + std::to_string(marks.markBottom),
                      true);
  }

  const SearchState& search = viewer.search;
  if (search.searchText.empty()) {
    console.printText(kNoSearch, true);
  } else {
    // The search text is typed, so it is shown as the characters typed.
    console.printCharacters("Last search text was \"" + search.searchText + "\", found at line " +
                                std::to_string(search.foundLine),
                            true);
    console.printText(kRepeatHint, true);
  }

  console.printText(kHelpReturn, false);
}

}  // namespace

void showHelp(Viewer& viewer) {
  Console& console = viewer.console;
  const Colours colours = console.colours();
  drawHelp(viewer);
  RepaintScope repaint(viewer.run, [&] {
    console.setColours(colours.foreground, colours.background);
    drawHelp(viewer);
  });
  waitForKey(console, 0, viewer.run.mouseButtons);
}

}  // namespace dolv
