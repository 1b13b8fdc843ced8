// The screen under /FIT follows the terminal's window: when the terminal is
// resized, the console is made its new size at once and the screen shown is
// drawn again, whatever the viewer is waiting in (the document view, a
// prompt or the copy dialog over it, help, the memory report, the logo). The
// top line stays, and found text that was in view stays in view.
#pragma once

#include "ops/viewer.h"

namespace dolv {

// Makes the console call followTerminalSize on every resize (under /FIT only).
void watchTerminalSize(Viewer& viewer);

// Fits the console to the terminal as it is now and draws the screen again:
// the document view, with what prompts and messages had printed over it
// (rows kept as they were, cut or widened in their own colours), or the
// full-screen text's own drawing (run.repaint).
void followTerminalSize(Viewer& viewer);

}  // namespace dolv
