// waitForKey: the bounded wait of the screens that end on any key (help, the
// free-memory report, the invalid-name message).
#pragma once

#include <string>

#include "screen/console.h"

namespace dolv {

// Discards waiting keys, then waits up to `tenths` tenths of a second (0:
// 6000 seconds) for a key. Returns the key, "X" for a mouse press (when
// mouseButtons is not 0), or an empty string when the time ran out.
std::string waitForKey(Console& console, int tenths, int mouseButtons);

}  // namespace dolv
