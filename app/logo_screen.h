// The opening logo: runs of text, each in its own colours, filling the screen
// before the document, then a prompt on row 25 to go on or leave.
#pragma once

#include <string_view>

#include "ops/viewer.h"
#include "text/charset.h"

namespace dolv {

inline constexpr const char* kLogoPrompt = "Press a key to continue, Esc to quit";

enum class LogoResult { Continue, Leave };

// Shows the logo content (the block's bytes after its length field). A
// malformed logo (not beginning with its colour setting, or ending in a NUL
// that has no attribute behind it) shows the logo error for 5 seconds (less
// on a key) and the run leaves. In code page 437 each byte of a run's text is
// a screen character or a control character, as printText prints it; in
// UTF-8 (a logo its program records as UTF-8, valid there) the control
// characters act the same, and every other character is shown as itself: a
// wide one in 2 cells, a combining mark joined to the cell before it.
LogoResult showLogo(Viewer& viewer, std::string_view content, Charset charset = Charset::Cp437);

}  // namespace dolv
