/*
 * Builds the text of row 1 and turns mouse presses into key codes. Moving a label in the text
 * means moving its columns in the lookup table too, since mouseKey finds a button by the pointer's
 * column alone.
 */
#include "screen/button_bar.h"

#include "platform/keys.h"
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
  // Columns count from 1, both ends included: 14, the bracket of [Esc], gives kKeyEsc, while the
  // blank at 13 gives 0.
  static constexpr Button kButtons[] = {
      {4, 12, -kScanF1},     {14, 18, kKeyEsc},    {20, 26, -kScanAltM}, {28, 34, -kScanAltB}, {36, 42, -kScanAltC},
      {44, 49, -kScanPgUp},  {51, 56, -kScanPgDn}, {58, 63, 'f'},        {65, 69, -kScanF3},   {71, 71, -kScanLeft},
      {73, 73, -kScanRight}, {75, 75, -kScanUp},   {77, 77, -kScanDown},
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
    // Stored even when no button is down, so the held state is read at most once per interval.
    lastEventTime = now;
  }
  if (right > 0) {
    lastEventTime = now;
    return kKeyEsc;
  }
  if (left == 0) return 0;
  MouseCell cell = mouseCell(console);
  // A new left press off row 1 leaves lastEventTime unchanged.
  if (cell.row != 1) return 0;
  lastEventTime = now;
  return buttonKeyCode(cell.column);
}

}  // namespace dolv
