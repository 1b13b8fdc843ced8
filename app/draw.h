// redrawScreen over a whole viewer run.
#pragma once

#include "ops/viewer.h"

namespace dolv {

void redrawScreen(Viewer& viewer);

}  // namespace dolv
