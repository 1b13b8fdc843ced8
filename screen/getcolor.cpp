#include "screen/getcolor.h"

namespace dolv {

Colours GETCOLOR(Console& console) {
  int row = console.cursorRow();
  int column = console.cursorColumn();
  const Cell first = console.readCell(1, 1);
  // Written as a cell, not printed: a control character in cell (1, 1) must
  // not move the cursor or clear the screen.
  Cell coloured = first;
  coloured.attribute = makeAttribute(console.colours().foreground, console.colours().background);
  console.writeCell(1, 1, coloured);
  Cell second = console.readCell(1, 1);
  Colours before = splitAttribute(first.attribute);
  console.setColours(before.foreground, before.background);
  console.writeCell(1, 1, first);
  console.moveCursor(row, column);
  Colours current = splitAttribute(second.attribute);
  console.setColours(current.foreground, current.background);
  return current;
}

}  // namespace dolv
