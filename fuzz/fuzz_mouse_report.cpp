// Mouse reports (SGR bodies and X10 triples) applied to the mouse state on
// terminals of any height over each screen size: the pointer cell always
// lies on the model screen, press counts never go below zero.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/mouse_report_testing.h"

namespace {

void checkCell(const dolv::MouseState& state, int modelRows) {
  dolv::MouseCell cell = state.cell();
  if (cell.row < 1 || cell.row > modelRows || cell.column < 1 || cell.column > dolv::kScreenColumns) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  dolv::MousePresses replayed = dolv::replayMouseBytes(bytes);
  if (replayed.left < 0 || replayed.right < 0) std::abort();
  if (bytes.empty()) return 0;

  // The first byte picks the terminal height (1 to 64 rows) and the screen size.
  const int terminalRows = 1 + (static_cast<unsigned char>(bytes[0]) & 63);
  const int modelRows = (static_cast<unsigned char>(bytes[0]) >> 6) == 1   ? 43
                        : (static_cast<unsigned char>(bytes[0]) >> 6) == 2 ? 50
                                                                            : 25;
  bytes.remove_prefix(1);
  dolv::MouseState state;
  while (!bytes.empty()) {
    std::optional<dolv::MouseReport> report;
    if (bytes[0] == '\0') {
      report = dolv::parseX10Report(bytes.substr(1, 3));
      bytes.remove_prefix(bytes.size() < 4 ? bytes.size() : 4);
    } else {
      std::size_t end = bytes.find_first_of("Mm");
      std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
      report = dolv::parseSgrReport(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
    if (!report) continue;
    if (report->column < 1 || report->row < 1) std::abort();
    state.apply(*report, terminalRows, modelRows);
    checkCell(state, modelRows);
  }
  dolv::MousePresses presses = state.takePresses();
  if (presses.left < 0 || presses.right < 0) std::abort();
  return 0;
}
