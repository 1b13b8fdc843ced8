#include "app/logo_screen.h"

#include <algorithm>
#include <string>

#include "document/logo.h"
#include "screen/console.h"
#include "text/decode.h"
#include "text/unicode.h"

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

// A combining mark joins the cell before the cursor (the left half of a wide
// character), as it does in the text; one with no cell before it on its row,
// or a third on one cell, is left out.
void joinMark(Console& c, char32_t mark) {
  const int row = c.cursorRow();
  int column = c.wrapPending() ? c.cursorColumn() : c.cursorColumn() - 1;
  if (column < 1) return;
  Cell cell = c.readCell(row, column);
  if (cell.character == 0 && cell.width == 0 && column > 1) cell = c.readCell(row, --column);
  for (char32_t& slot : cell.marks) {
    if (slot != 0) continue;
    slot = mark;
    c.writeCell(row, column, cell);
    return;
  }
}

// One run of a UTF-8 logo: ASCII, the control characters included, goes
// through printText as a code page 437 logo's bytes do; every other
// character is printed as itself.
void printUtf8(Console& c, std::string_view text) {
  while (!text.empty()) {
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    if (ascii > 0) {
      c.printText(text.substr(0, ascii), false);
      text.remove_prefix(ascii);
      continue;
    }
    const text::CharRead read = text::readChar(Charset::Utf8, text);
    const std::string_view spelled = text.substr(0, static_cast<std::size_t>(read.length));
    if (read.valid && text::displayWidth(read.character) == 0) {
      joinMark(c, read.character);
    } else {
      c.printCharacters(spelled, false);  // U+FFFD for what may not reach the terminal
    }
    text.remove_prefix(spelled.size());
  }
}

void drawLogo(Viewer& v, const Logo& logo, Charset charset) {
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
    if (charset == Charset::Utf8) {
      printUtf8(c, run.text);
    } else {
      c.printText(run.text, false);
    }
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

LogoResult showLogo(Viewer& v, std::string_view content, Charset charset) {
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
  drawLogo(v, logo, charset);
  RepaintScope repaint(v.run, [&] { drawLogo(v, logo, charset); });
  c.flushKeys();
  std::string key = c.pollKey();
  while (key.empty()) {
    c.waitForInput(-1);
    key = c.pollKey();
  }
  return key == "\x1b" ? LogoResult::Leave : LogoResult::Continue;
}

}  // namespace dolv
