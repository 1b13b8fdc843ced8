// The logo content of block 2 split into runs and printed on the console
// model the way the logo screen prints it: every byte, control characters
// and all, in every attribute, with the console's scrolling rules.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/logo.h"
#include "platform/fake_system.h"
#include "platform/fake_terminal.h"
#include "screen/console.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  if (content.empty()) return 0;  // an empty block is no logo and is never parsed
  dolv::Logo logo = dolv::parseLogo(content);
  if (logo.problem == dolv::LogoProblem::None && logo.runs.empty()) std::abort();
  std::size_t textBytes = 0;
  for (const auto& run : logo.runs) textBytes += run.text.size();
  if (textBytes > size) std::abort();

  dolv::FakeSystem system;
  dolv::FakeTerminal terminal(system);
  dolv::Console console(terminal, system);
  (void)console.enterFullScreen();
  console.clearScreen();
  for (const auto& run : logo.runs) {
    dolv::Colours colours = dolv::splitAttribute(run.attribute);
    console.setColours(colours.foreground, colours.background);
    console.printText(run.text, false);
    if (console.cursorRow() < 1 || console.cursorRow() > console.rows()) std::abort();
  }
  return 0;
}
