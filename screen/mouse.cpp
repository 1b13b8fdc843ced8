/*
 * Passes each mouse operation on to the console's terminal, which holds all the mouse state, so
 * nothing is remembered here between calls.
 */
#include "screen/mouse.h"

namespace dolv {

int mouseReset(Console& console) {
  Terminal& t = console.terminal();
  t.mouseSetVisible(false);
  // Called for its effect alone: the counts it returns are dropped.
  t.mousePresses();  // a reset starts the press counts afresh
  return t.mouseButtonCount();
}

void mouseShow(Console& console) { console.terminal().mouseSetVisible(true); }

void mouseHide(Console& console) { console.terminal().mouseSetVisible(false); }

MouseCell mouseCell(Console& console) { return console.terminal().mouseCell(); }

MouseButtonsDown mouseButtonsDown(Console& console) {
  Terminal& t = console.terminal();
  // Both buttons are tested separately, so holding the two together gives {-1, -1}.
  return MouseButtonsDown{t.mouseLeftHeld() ? -1 : 0, t.mouseRightHeld() ? -1 : 0};
}

MousePresses mousePresses(Console& console) { return console.terminal().mousePresses(); }

void mouseMoveTo(Console& console, int row, int column) { console.terminal().mouseMoveTo(MouseCell{row, column}); }

void mouseReporting(Console& console, bool on) { console.terminal().useMouse(on); }

}  // namespace dolv
