#include "app/logo_screen.h"

#include <algorithm>
#include <string>

#include "document/logo.h"
#include "screen/console.h"

namespace dolv {
namespace {

std::string promptLine(int width) {
  std::string prompt = kLogoPrompt;
  // 40 less half the prompt's length, rounded to the nearest whole number.
  int lead = 40 - static_cast<int>((prompt.size() + 1) / 2);
  std::string line(static_cast<std::size_t>(std::max(lead, 0)), ' ');
  line += prompt;
  // The 80 columns of the first version's row, in its colours to the edge.
  line.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return line;
}

void drawLogo(Viewer& v, const Logo& logo) {
  Console& c = v.console;
  const ColourTable& colours = v.settings.colours;
  const bool mono = v.settings.monochrome;
  if (!mono) c.setColours(colours.regular().foreground, colours.regular().background);
  bool first = true;
  Colours cleared = c.colours();
  for (const LogoRun& run : logo.runs) {
    if (!mono) {
      Colours colour = splitAttribute(run.attribute);
      c.setColours(colour.foreground, colour.background);
    }
    if (first) {
      c.clearScreen();
      cleared = c.colours();
    }
    first = false;
    c.printText(run.text, false);
  }
  // Row 25 of the logo's 25-row picture; the last row when the screen is
  // shorter. On a taller one the last row is blank as the rows above it.
  const int row = v.view.fitWindow ? std::min(25, c.rows()) : 25;
  if (v.view.fitWindow && row < c.rows()) {
    const Colours now = c.colours();
    c.setColours(cleared.foreground, cleared.background);
    c.clearRows(c.rows(), c.rows());
    c.setColours(now.foreground, now.background);
  }
  c.writeCells(promptLine(v.view.fitWindow ? c.columns() : kScreenColumns), row, 1, colours.status().attribute, true);
}

}  // namespace

LogoResult showLogo(Viewer& v, std::string_view content) {
  Console& c = v.console;
  const ColourTable& colours = v.settings.colours;
  if (!v.settings.monochrome) c.setColours(colours.regular().foreground, colours.regular().background);
  Logo logo = parseLogo(content);
  if (logo.problem != LogoProblem::None) {
    c.beep();
    c.printText(kLogoNoInitialColour, true);
    c.pause(5);
    return LogoResult::Leave;
  }
  drawLogo(v, logo);
  RepaintScope repaint(v.run, [&] { drawLogo(v, logo); });
  c.flushKeys();
  std::string key = c.pollKey();
  while (key.empty()) {
    c.waitForInput(-1);
    key = c.pollKey();
  }
  return key == "\x1b" ? LogoResult::Leave : LogoResult::Continue;
}

}  // namespace dolv
