/*
 * Draws the question over a text row, then reads one line, so a caller tests only for an empty
 * answer.
 */
#include "ops/prompt.h"

#include "ops/viewer.h"

namespace dolv {

std::string readPromptAnswer(Viewer& viewer, std::string_view question) {
  Console& console = viewer.console;
  const ColourEntry& status = viewer.settings.colours.status();
  console.setColours(status.foreground, status.background);
  console.moveCursor(2, 1);
  console.clearToEndOfRow();
  console.printText(question, false);
  std::string answer = console.readLine();
  // Only a lone Esc byte cancels; a longer answer containing one is returned unchanged.
  if (answer == "\x1b") answer.clear();
  return answer;
}

}  // namespace dolv
