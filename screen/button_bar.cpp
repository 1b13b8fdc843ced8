#include "screen/button_bar.h"

#include "screen/mouse.h"

namespace dolv {

std::string buildKeyHintLine(bool mouse) {
  if (!mouse) return "== Press F1 for Help, PgDn, PgUp, Esc to Quit ==================================";
  std::string bar = "== [F1=Help] [Esc] [Alt-M] [Alt-B] [Alt-D] [PgUp] [PgDn] [Find] [F3]  ";
  bar += '\x1b';
  bar += ' ';
  bar += '\x1a';
  bar += ' ';
  bar += '\x18';
  bar += ' ';
  bar += '\x19';
  bar += " ==";
  return bar;
}

int buttonKeyCode(int column) {
  struct Button {
    int first, last, code;
  };
  static constexpr Button kButtons[] = {
      {4, 12, -59},  {14, 18, 27},  {20, 26, -50}, {28, 34, -48}, {36, 42, -46}, {44, 49, -73}, {51, 56, -81},
      {58, 63, 102}, {65, 69, -61}, {71, 71, -75}, {73, 73, -77}, {75, 75, -72}, {77, 77, -80},
  };
  for (const Button& b : kButtons)
    if (column >= b.first && column <= b.last) return b.code;
  return 0;
}

int mouseKey(Console& console, double& lastEventTime) {
  MousePresses presses = mousePresses(console);
  int left = presses.left;
  int right = presses.right;
  double now = console.secondsSinceMidnight();
  if (left + right == 0 && now > lastEventTime + kMouseRepeatSeconds) {
    MouseButtonsDown down = mouseButtonsDown(console);
    left = down.left;
    right = down.right;
    lastEventTime = now;
  }
  if (right > 0) {
    lastEventTime = now;
    return 27;
  }
  if (left == 0) return 0;
  MouseCell cell = mouseCell(console);
  if (cell.row != 1) return 0;
  lastEventTime = now;
  return buttonKeyCode(cell.column);
}

}  // namespace dolv
