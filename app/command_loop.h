// The command loop: one key (or mouse event) at a time, turned into a key
// code and carried out, with a full redraw after every command that changes
// anything, until the user leaves with Esc. Idle, it blocks in the terminal's
// wait; while a mouse button is held, the wait ends in time for the 0.15
// second repeat.
#pragma once

#include <cstdint>
#include <string>

#include "ops/viewer.h"

namespace dolv {

// The whole screen drawn afresh from the viewer's state (redrawScreen of
// screen/render.h over this run's document, view, marks and settings).
void redrawScreen(Viewer& viewer);

// Runs until Esc (or a right click); returns 0.
int runCommandLoop(Viewer& viewer);

// Carries out the binding of one key code, with its redraw; returns false
// for Esc, which ends the loop.
bool runCommand(Viewer& viewer, int code);

// The key code of a key string: minus the scan code of an extended key, the
// character's code of a one-character key or of a character typed outside
// ASCII (its UTF-8 bytes), 0 for an empty string.
int keyCode(const std::string& keyString);

// The number at the start of a line-number entry (leading blanks skipped,
// optional sign and fraction, text after it ignored; 0 when there is none),
// rounded to the nearest whole number with halves to even, and kept within
// the range a line number can take.
std::int64_t entryNumber(const std::string& entry);

}  // namespace dolv
