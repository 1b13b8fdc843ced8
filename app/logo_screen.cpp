/*
 * Paints the parsed logo run by run, puts the prompt beneath it and blocks until a key decides
 * between going on and leaving. A logo that fails to parse shows an error instead and always
 * leaves.
 */
#include "app/logo_screen.h"

#include <algorithm>
#include <string>

#include "document/logo.h"
#include "screen/console.h"

namespace dolv {
namespace {

std::string promptLine() {
  std::string prompt = kLogoPrompt;
  // 40 less half the prompt's length, rounded to the nearest whole number.
  int lead = 40 - static_cast<int>((prompt.size() + 1) / 2);
  std::string line(static_cast<std::size_t>(std::max(lead, 0)), ' ');
  line += prompt;
  // Fills the row to its full width, so the status colour covers all of it.
  line.resize(kScreenColumns, ' ');
  return line;
}

}  // namespace

LogoResult showLogo(Viewer& v, std::string_view content) {
  Console& c = v.console;
  const ColourTable& colours = v.settings.colours;
  const bool mono = v.settings.monochrome;
  if (!mono) c.setColours(colours.regular().foreground, colours.regular().background);
  Logo logo = parseLogo(content);
  if (logo.problem != LogoProblem::None) {
    c.beep();
    c.printText(kLogoNoInitialColour, true);
    c.pause(5);
    return LogoResult::Leave;
  }
  bool first = true;
  for (const LogoRun& run : logo.runs) {
    if (!mono) {
      Colours colour = splitAttribute(run.attribute);
      c.setColours(colour.foreground, colour.background);
    }
    // Clearing waits for the first run's colours, so the whole screen takes its background.
    if (first) c.clearScreen();
    first = false;
    c.printText(run.text, false);
  }
  // Drops keys typed while the logo was drawn, which would otherwise dismiss it unseen.
  c.flushKeys();
  c.writeCells(promptLine(), 25, 1, colours.status().attribute, true);
  std::string key = c.pollKey();
  while (key.empty()) {
    c.waitForInput(-1);
    key = c.pollKey();
  }
  return key == "\x1b" ? LogoResult::Leave : LogoResult::Continue;
}

}  // namespace dolv
