// The mouse operations over the terminal's mouse state. A terminal with mouse
// reporting counts as a mouse with two buttons; the terminal draws its own
// pointer, so showing and hiding only record whether it is meant to be seen.
#pragma once

#include "screen/console.h"

namespace dolv {

struct MouseButtonsDown {
  int left = 0;  // -1 while held, else 0
  int right = 0;
};

// 0 when there is no mouse, else the number of buttons.
int mouseReset(Console& console);
void mouseShow(Console& console);
void mouseHide(Console& console);
MouseCell mouseCell(Console& console);
MouseButtonsDown mouseButtonsDown(Console& console);
MousePresses mousePresses(Console& console);
void mouseMoveTo(Console& console, int row, int column);
// Whether the terminal reports the mouse: only while the viewer uses it.
void mouseReporting(Console& console, bool on);

// While it lives, `console` reads the mouse (`on`) or not; the state before
// comes back after. Presses made while nothing reads the mouse are dropped.
class MouseReading {
 public:
  MouseReading(Console& console, bool on) : console_(console), before_(console.mouseRead()) {
    console.setMouseRead(on);
  }
  ~MouseReading() { console_.setMouseRead(before_); }
  MouseReading(const MouseReading&) = delete;
  MouseReading& operator=(const MouseReading&) = delete;

 private:
  Console& console_;
  bool before_;
};

}  // namespace dolv
