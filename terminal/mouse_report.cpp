/*
 * Decodes the text of SGR and X10 mouse reports and folds the results into the pointer cell, held
 * flags and press counts of a MouseState. Both parsers check their input first and share one
 * decoder for the button bits. Each applied report moves the cell, even when its button is not
 * tracked. Press counts grow until they are taken, while held flags last until a release or
 * releaseAll().
 */
#include "terminal/mouse_report.h"

#include <algorithm>

namespace dolv {

namespace {

// Reads a decimal field of at most 5 digits; fails on anything else.
bool readNumber(std::string_view& s, int& value) {
  // The digit limit keeps the value at 99999 or less, so it cannot overflow; on failure `s` is
  // left unconsumed.
  std::size_t n = 0;
  value = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
    if (n == 5) return false;
    value = value * 10 + (s[n] - '0');
    ++n;
  }
  if (n == 0) return false;
  s.remove_prefix(n);
  return true;
}

MouseReport fromButtonCode(int b, int column, int row, bool release) {
  MouseReport r;
  r.column = column;
  r.row = row;
  // Wheel codes are tested first because their low bit gives the direction, not a button: 64 is
  // up, 65 is down.
  if (b & 64) {
    r.kind = (b & 1) ? MouseReport::Kind::WheelDown : MouseReport::Kind::WheelUp;
    return r;
  }
  r.button = b & 3;
  if (release)
    r.kind = MouseReport::Kind::Release;
  else if (b & 32)
    r.kind = MouseReport::Kind::Motion;
  else
    r.kind = MouseReport::Kind::Press;
  return r;
}

}  // namespace

std::optional<MouseReport> parseSgrReport(std::string_view s) {
  int b, x, y;
  if (!readNumber(s, b) || s.empty() || s[0] != ';') return std::nullopt;
  s.remove_prefix(1);
  if (!readNumber(s, x) || s.empty() || s[0] != ';') return std::nullopt;
  s.remove_prefix(1);
  if (!readNumber(s, y) || s.size() != 1 || (s[0] != 'M' && s[0] != 'm')) return std::nullopt;
  if (x < 1 || y < 1) return std::nullopt;
  return fromButtonCode(b, x, y, s[0] == 'm');
}

std::optional<MouseReport> parseX10Report(std::string_view bytes) {
  if (bytes.size() != 3) return std::nullopt;
  // Through unsigned char, byte 132 gives column 100; a signed char would make it negative.
  int b = static_cast<unsigned char>(bytes[0]) - 32;
  int x = static_cast<unsigned char>(bytes[1]) - 32;
  int y = static_cast<unsigned char>(bytes[2]) - 32;
  if (b < 0 || x < 1 || y < 1) return std::nullopt;
  if ((b & 64) == 0 && (b & 3) == 3) {  // X10 does not say which button was released
    MouseReport r;
    r.kind = MouseReport::Kind::Release;
    r.button = -1;
    r.column = x;
    r.row = y;
    return r;
  }
  return fromButtonCode(b, x, y, false);
}

int modelRowOfTerminalRow(int terminalRow, int terminalRows, int modelRows) {
  // With 24 terminal rows and 25 model rows, row 24 becomes 25 and row 23 stays 23, so model row
  // 24 cannot be reached.
  if (terminalRows < modelRows && terminalRow >= terminalRows) return modelRows;
  return std::clamp(terminalRow, 1, std::max(1, modelRows));
}

void MouseState::apply(const MouseReport& r, int terminalRows, int modelRows, int modelColumns) {
  cell_.row = modelRowOfTerminalRow(r.row, terminalRows, modelRows);
  cell_.column = std::clamp(r.column, 1, std::max(1, modelColumns));
  // The middle button has no slot: it moves the cell but is neither counted nor held.
  int slot = r.button == 0 ? 0 : r.button == 2 ? 1 : -1;
  switch (r.kind) {
    case MouseReport::Kind::Press:
      if (slot < 0) break;
      held_[slot] = true;
      (slot == 0 ? presses_.left : presses_.right) += 1;
      break;
    case MouseReport::Kind::Release:
      if (r.button == -1)
        releaseAll();
      else if (slot >= 0)
        held_[slot] = false;
      break;
    case MouseReport::Kind::Motion:
    case MouseReport::Kind::WheelUp:
    case MouseReport::Kind::WheelDown:
      break;
  }
}

MousePresses MouseState::takePresses() {
  MousePresses p = presses_;
  presses_ = {};
  return p;
}

}  // namespace dolv
