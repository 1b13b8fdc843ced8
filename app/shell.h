// Leaving the document screen for a moment: the command shell (Alt-G, Alt-J)
// and the free-memory report (Alt-F1). Both return to the same view; the
// command loop redraws it.
#pragma once

#include "ops/viewer.h"

namespace dolv {

inline constexpr const char* kShellMessage = "Type EXIT to return to DOLV";

// Runs the user's shell with the terminal in its normal mode.
void runShell(Viewer& viewer);
// The three memory figures, then a wait for any key or click.
void showFreeMemory(Viewer& viewer);

}  // namespace dolv
