// The run sequence: from allocation to the exit restoration, in its fixed
// order. Start-up messages, option warnings and the usage screen are plain
// output; full-screen mode begins with the document run (logo or first
// screen) and ends before the program does.
#pragma once

#include "ops/viewer.h"

namespace dolv {

inline constexpr const char* kBannerStart = "DOLV file viewer               Last revised ";
inline constexpr const char* kBannerDate = "09/04/95";
inline constexpr const char* kBannerEnd = "    Reading file...";

// Runs the viewer; returns the exit status.
int runViewer(Viewer& viewer);

}  // namespace dolv
