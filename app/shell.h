// Leaving the document screen for a moment: the command shell (Alt-G, Alt-J).
// It returns to the same view; the command loop redraws it.
#pragma once

#include <string>

#include "ops/viewer.h"

namespace dolv {

inline constexpr const char* kShellMessage = "Type exit to return to DOLV";

// `message` padded or cut to one 80-column row; a longer one keeps its end,
// the cause after the last ": ", and shortens what comes before it.
std::string fitRow(std::string message);

// Runs the user's shell with the terminal in its normal mode.
void runShell(Viewer& viewer);

}  // namespace dolv
