// A small program on the real terminal backend for the end-to-end tests: it
// draws known cells (glyphs, the sixteen colours, a status row), shows the key
// string of each key it receives, and ends on Esc. "!" aborts, to test the
// fatal-signal path. With PROBE_PID_FILE set it writes its process id there.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "terminal/tty_terminal.h"
#include "text/cp437.h"

namespace {

using dolv::Cell;

// The whole screen, 25 rows of 80 cells stored row by row. text() counts rows and columns from 1,
// so row 4, column 1 is cell 240.
struct Frame {
  std::vector<Cell> cells = std::vector<Cell>(25 * 80, Cell{' ', 0x07});
  void text(int row, int column, const std::string& s, std::uint8_t attribute = 0x07) {
    // Stops at column 80, since longer text would run on into the cells of the next row; `row`
    // must be 1 to 25.
    for (std::size_t i = 0; i < s.size() && column + static_cast<int>(i) <= 80; ++i)
      cells[(row - 1) * 80 + column - 1 + i] = Cell{dolv::cp437ToUnicode(static_cast<std::uint8_t>(s[i])), attribute};
  }
};

// A two-byte key starting with a zero byte gives "0+" and its second byte, such as 0+72. Any other
// key gives its byte values in decimal with nothing between them, so "ab" becomes 9798.
std::string describe(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0') return "0+" + std::to_string(static_cast<unsigned char>(key[1]));
  std::string out;
  for (unsigned char c : key) out += std::to_string(c);
  return out;
}

}  // namespace

int main() {
  if (const char* pidFile = std::getenv("PROBE_PID_FILE")) {
    if (FILE* f = std::fopen(pidFile, "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(getpid()));
      std::fclose(f);
    }
  }
  dolv::TtyTerminal terminal;
  terminal.writePlain("probe: plain \x01\x10\n");
  terminal.useMouse(std::getenv("PROBE_NO_MOUSE") == nullptr);
  auto entered = terminal.enterFullScreen();
  if (!entered) {
    std::fprintf(stderr, "term_probe: %s\n", entered.error().c_str());
    return 1;
  }
  Frame frame;
  frame.text(1, 1, "PROBE READY");
  frame.text(2, 1, "GLYPHS:");
  const unsigned char glyphs[] = {16, 17, 24, 25, 26, 27, 209, 216};
  // Cell 80 starts row 2, so the glyphs begin in column 9, one blank after the label.
  for (int i = 0; i < 8; ++i) frame.cells[80 + 8 + i] = Cell{dolv::cp437ToUnicode(glyphs[i]), 0x07};
  frame.text(3, 1, "COLOURS:");
  for (int c = 0; c < 16; ++c) frame.cells[160 + 9 + c] = Cell{'#', static_cast<std::uint8_t>(c)};
  frame.text(25, 1, "STATUS ROW", 0x70);
  std::string history;
  int count = 0;
  while (true) {
    dolv::ScreenImage image;
    image.cells = frame.cells.data();
    terminal.present(image);
    terminal.waitForInput(-1);
    std::string key = terminal.pollKey();
    auto presses = terminal.mousePresses();
    // Handled before the empty-key test, so a mouse press without a key still shows in the next
    // frame.
    if (presses.left + presses.right > 0 || terminal.mouseLeftHeld()) {
      auto cell = terminal.mouseCell();
      frame.text(6, 1, "MOUSE L=" + std::to_string(presses.left) + " R=" + std::to_string(presses.right) +
                           " held=" + std::to_string(terminal.mouseLeftHeld()) + " at " + std::to_string(cell.row) +
                           "," + std::to_string(cell.column) + "      ");
    }
    if (key.empty()) continue;
    if (key == "\x1b") break;
    // Raises SIGABRT, so the leaveFullScreen() below is not reached on this path.
    if (key == "!") std::abort();
    ++count;
    // The trailing blanks cover the end of a longer earlier line, as when 97 follows 0+72.
    std::string line = "KEY " + std::to_string(count) + ": " + describe(key) + " |          ";
    frame.text(4, 1, line);
    history += '[';
    history += describe(key);
    history += ']';
    // Keeps the newest 80 characters: text() cuts at the right, where new keys are added. The
    // oldest entry left may lose its start.
    if (history.size() > 80) history = history.substr(history.size() - 80);
    frame.text(5, 1, std::string(80, ' '));
    frame.text(5, 1, history);
  }
  terminal.leaveFullScreen();
  terminal.writePlain("probe: done\n");
  return 0;
}
