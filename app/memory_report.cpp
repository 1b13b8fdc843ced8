/*
 * Reads the three figures once, prints them with labels on a cleared screen and waits; the key
 * that ends the wait is not passed on, so it triggers no command.
 */
#include "app/memory_report.h"

#include "screen/wait_for_key.h"

namespace dolv {

void showFreeMemory(Viewer& v) {
  Console& c = v.console;
  MemoryFigures m = v.system.memoryFigures();
  c.clearScreen();
  c.printText("FRE(A)  (temp strings) = ", false);
  c.printNumber(m.heapFree, true);
  c.printText("FRE(-1) (far memory)   = ", false);
  c.printNumber(m.systemAvailable, true);
  c.printText("FRE(-2) (stack space)  = ", false);
  c.printNumber(m.stackFree, true);
  c.printText("Press a key to return to document", false);
  waitForKey(c, 0, v.run.mouseButtons);
}

}  // namespace dolv
