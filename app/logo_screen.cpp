#include "app/logo_screen.h"

#include <cmath>
#include <string>

#include "screen/console.h"

namespace dolv {
namespace {

void setRunColours(Viewer& v, std::uint8_t attribute) {
  if (v.settings.monochrome) return;
  Colours c = splitAttribute(attribute);
  v.console.setColours(c.foreground, c.background);
}

std::string promptLine() {
  std::string prompt = kLogoPrompt;
  int lead = 40 - static_cast<int>(std::lround(prompt.size() / 2.0));
  std::string line(static_cast<std::size_t>(std::max(lead, 0)), ' ');
  line += prompt;
  line.resize(kScreenColumns, ' ');
  return line;
}

}  // namespace

LogoResult showLogo(Viewer& v, std::string_view logo) {
  Console& c = v.console;
  const ColourTable& colours = v.settings.colours;
  if (!v.settings.monochrome) c.setColours(colours.regular().foreground, colours.regular().background);
  // Every NUL must be followed by an attribute byte; a final NUL has none.
  if (logo.empty() || logo.front() != '\0' || logo.back() == '\0') {
    c.beep();
    c.printText(kLogoMalformed, true);
    c.pause(5);
    return LogoResult::Leave;
  }
  setRunColours(v, static_cast<std::uint8_t>(logo[1]));
  c.clearScreen();
  std::string_view rest = logo.substr(2);
  for (std::size_t nul = rest.find('\0'); nul != std::string_view::npos; nul = rest.find('\0')) {
    c.printText(rest.substr(0, nul), false);
    setRunColours(v, static_cast<std::uint8_t>(rest[nul + 1]));
    rest.remove_prefix(nul + 2);
  }
  c.printText(rest, false);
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
