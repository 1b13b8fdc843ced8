#include "app/memory_report.h"

#include "screen/wait_for_key.h"

namespace dolv {
namespace {

void drawFreeMemory(Console& c, const MemoryFigures& m) {
  c.clearScreen();
  c.printText("FRE(A)  (temp strings) = ", false);
  c.printNumber(m.heapFree, true);
  c.printText("FRE(-1) (far memory)   = ", false);
  c.printNumber(m.systemAvailable, true);
  c.printText("FRE(-2) (stack space)  = ", false);
  c.printNumber(m.stackFree, true);
  c.printText("Press a key to return to document", false);
}

}  // namespace

void showFreeMemory(Viewer& v) {
  Console& c = v.console;
  const MemoryFigures m = v.system.memoryFigures();
  // The figures as they were when asked for, also when a resize draws them again.
  const Colours colours = c.colours();
  drawFreeMemory(c, m);
  RepaintScope repaint(v.run, [&] {
    c.setColours(colours.foreground, colours.background);
    drawFreeMemory(c, m);
  });
  waitForKey(c, 0, v.run.mouseButtons);
}

}  // namespace dolv
