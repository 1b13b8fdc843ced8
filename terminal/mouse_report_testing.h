// Test-only: a stream of mouse reports applied to a fresh state, for the
// fuzz target.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "terminal/mouse_report.h"

namespace dolv {

// Parses `bytes` as a stream of SGR bodies and X10 triples and applies them
// to a fresh state; returns the presses counted.
inline MousePresses replayMouseBytes(std::string_view bytes) {
  MouseState state;
  while (!bytes.empty()) {
    // A leading 0 byte selects X10 (three bytes follow); otherwise an SGR body
    // runs to the next 'M' or 'm'.
    if (bytes[0] == 0) {
      auto r = parseX10Report(bytes.substr(1, 3));
      if (r) state.apply(*r, 24, 25);
      bytes.remove_prefix(std::min<std::size_t>(4, bytes.size()));
      continue;
    }
    std::size_t end = bytes.find_first_of("Mm");
    std::string_view body = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
    auto r = parseSgrReport(body);
    if (r) state.apply(*r, 25, 25);
    if (bytes[0] == 'k') state.releaseAll();
    bytes.remove_prefix(body.size());
  }
  return state.takePresses();
}

}  // namespace dolv
