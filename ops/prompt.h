// The one-line prompts of the document screen: a question on row 2, the
// first text row, in the status-line colours, and the answer typed after
// it. The search and the line-number prompts ask there; the redraw after
// the command gives the row back to the text.
#pragma once

#include <string>
#include <string_view>

namespace dolv {

struct Viewer;

// Shows `question` from column 1 of row 2 (the rest of the row cleared) in
// the status-line colours and reads the answer after it, UTF-8 as
// Console::readLine reads it. Empty when the answer is empty or Esc, which
// leave the prompt with no effect.
std::string readPromptAnswer(Viewer& viewer, std::string_view question);

}  // namespace dolv
