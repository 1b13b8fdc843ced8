// The usage screen: the command syntax as plain console output, with a more
// pause between its two pages, or (in the whole window) whenever the
// terminal's rows are full. It is where every help request and every
// configuration error ends, before the full-screen viewer starts, so its
// lines scroll like ordinary command output and stay readable afterwards.
#pragma once

#include <string_view>

#include "config/setup.h"

namespace dolv {

inline constexpr std::string_view kMorePrompt = "-- more --";
inline constexpr std::string_view kMoreSuffix = " -- press any key, Esc to abort";
inline constexpr std::string_view kEscapeAborting = "Escape pressed.  Aborting...";

enum class PauseResult { Continue, Escape };

// Discards waiting keys; when standard output is the console, prints
// `prompt` and the standard suffix in bright white, waits for a key (or a
// mouse press when `mouseButtons` is not 0) and clears the prompt's row.
// Redirected output gets no prompt and no wait. The prompt is cut to fit a
// row of `columns` with a cell to spare.
PauseResult morePause(Console& console, int mouseButtons, std::string_view prompt, int columns = kScreenColumns);

// Prints the usage screen (the attached variant when the attached-document
// flag is set) and returns the exit status to end with: `status`, or
// `escapeStatus` when Esc at the pause aborts it.
int showUsageScreen(ConfigContext& context, int escapeStatus = 0, int status = 255);

}  // namespace dolv
