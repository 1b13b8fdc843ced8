#include "screen/wait_for_key.h"

#include "screen/mouse.h"

namespace dolv {

std::string waitForKey(Console& console, int tenths, int mouseButtons) {
  MouseReading reading(console, mouseButtons != 0);
  console.flushKeys();
  double start = console.secondsSinceMidnight();
  double limit = tenths == 0 ? 6000.0 : tenths / 10.0;
  std::string key = console.pollKey();
  while (key.empty()) {
    double elapsed = console.secondsSinceMidnight() - start;
    if (elapsed < 0) elapsed += 86400.0;
    if (elapsed >= limit) return {};
    console.waitForInput(static_cast<int>((limit - elapsed) * 1000.0) + 1);
    key = console.pollKey();
    if (key.empty() && mouseButtons != 0) {
      MousePresses p = mousePresses(console);
      if (p.left + p.right != 0) {
        // The click ends the wait and nothing more: still held, it would
        // act as the bar button under the pointer once the screen is gone.
        console.terminal().mouseReleaseHeld();
        key.assign(1, 'X');
      }
    }
  }
  return key;
}

}  // namespace dolv
