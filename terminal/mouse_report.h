// Mouse reports of xterm button-event tracking (mode 1002) in SGR (1006) and
// X10 encoding, and the mouse state they leave behind. The state is what the
// viewer's mouse operations ask: presses counted per button between queries,
// held flags and the pointer cell. A lost release must not leave a button
// held for ever (the viewer repeats a held button every 0.15 s), so any key
// and a focus loss clear the held flags.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace dolv {

struct MouseReport {
  enum class Kind { Press, Release, Motion, WheelUp, WheelDown };
  Kind kind = Kind::Press;
  int button = 0;  // 0 left, 1 middle, 2 right, -1 unknown (an X10 release)
  int column = 1;  // 1-based terminal cell
  int row = 1;
};

// Parses the part of an SGR report after "ESC [ <": "b;x;yM" or "b;x;ym".
// Returns nothing for anything else.
std::optional<MouseReport> parseSgrReport(std::string_view body);
// Parses the three bytes after "ESC [ M" (each value plus 32).
std::optional<MouseReport> parseX10Report(std::string_view bytes);

class MouseState {
 public:
  // Applies one report. `terminalRows` and `modelRows` map the terminal row
  // onto the model (on a short terminal the last row is the model's last);
  // the column stays inside the model's `modelColumns`.
  void apply(const MouseReport& report, int terminalRows, int modelRows, int modelColumns = kScreenColumns);
  // A keyboard key or a focus loss: nothing is held any more.
  void releaseAll() { held_[0] = held_[1] = false; }

  MousePresses takePresses();
  bool leftHeld() const { return held_[0]; }
  bool rightHeld() const { return held_[1]; }
  MouseCell cell() const { return cell_; }
  void moveTo(MouseCell cell) { cell_ = cell; }

 private:
  bool held_[2] = {false, false};
  MousePresses presses_;
  MouseCell cell_;
};

// The model row shown on terminal row `terminalRow` (both 1-based).
int modelRowOfTerminalRow(int terminalRow, int terminalRows, int modelRows);

}  // namespace dolv
