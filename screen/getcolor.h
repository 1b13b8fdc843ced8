// GETCOLOR: the colours the console is writing in, learnt the way the
// console itself shows them: print the character of cell (1, 1) in the
// current colours, read the attribute back, then put the cell as it was.
#pragma once

#include "screen/console.h"

namespace dolv {

// Returns the current colours and leaves them set; the cursor and cell (1, 1)
// are as they were.
Colours GETCOLOR(Console& console);

}  // namespace dolv
