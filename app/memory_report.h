// The free-memory report (Alt-F1): the system's three memory figures on a
// cleared screen until any key or click. It returns to the same view; the
// command loop redraws it.
#pragma once

#include "ops/viewer.h"

namespace dolv {

// The three memory figures, then a wait for any key or click.
void showFreeMemory(Viewer& viewer);

}  // namespace dolv
