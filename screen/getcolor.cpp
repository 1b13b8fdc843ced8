#include "screen/getcolor.h"

#include <string>

namespace dolv {

Colours GETCOLOR(Console& console) {
  int row = console.cursorRow();
  int column = console.cursorColumn();
  Cell first = console.readCell(1, 1);
  std::string character(1, static_cast<char>(first.character));
  // Written as a cell, not printed: a control character in cell (1, 1) must
  // not move the cursor or clear the screen.
  console.writeCells(character, 1, 1, makeAttribute(console.colours().foreground, console.colours().background), false);
  Cell second = console.readCell(1, 1);
  Colours before = splitAttribute(first.attribute);
  console.setColours(before.foreground, before.background);
  console.writeCells(character, 1, 1, first.attribute, false);
  console.moveCursor(row, column);
  Colours current = splitAttribute(second.attribute);
  console.setColours(current.foreground, current.background);
  return current;
}

}  // namespace dolv
