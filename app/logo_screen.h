// The opening logo: runs of text, each in its own colours, filling the screen
// before the document, then a prompt on row 25 to go on or leave.
#pragma once

#include <string_view>

#include "ops/viewer.h"

namespace dolv {

inline constexpr const char* kLogoMalformed = "Error in Logo screen--no initial color setting";
inline constexpr const char* kLogoPrompt = "Press a key to continue, Esc to quit";

enum class LogoResult { Continue, Leave };

// Shows the logo content (the block's bytes after its length field). A logo
// that does not begin with NUL, or whose last byte is a NUL, is malformed:
// its message is shown for 5 seconds (less on a key) and the run leaves.
LogoResult showLogo(Viewer& viewer, std::string_view logo);

}  // namespace dolv
