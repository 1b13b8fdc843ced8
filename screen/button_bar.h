// The mouse button bar on row 1 and the mouse key: a left click on a button
// acts as the key it names, holding the button repeats every 0.15 seconds on
// whatever button the pointer is on then, and a right click anywhere leaves.
#pragma once

#include <string>

#include "screen/console.h"

namespace dolv {

inline constexpr double kMouseRepeatSeconds = 0.15;

// Row 1 text: the button bar with a mouse, the key hints without.
std::string buildKeyHintLine(bool mouse);
// The key code of the button at a column of row 1; 0 outside every button.
int buttonKeyCode(int column);
// One mouse event turned into a key code (0: nothing happened).
// `lastEventTime` is the command loop's last mouse event time.
int mouseKey(Console& console, double& lastEventTime);

}  // namespace dolv
