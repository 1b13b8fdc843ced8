// The status row's messages of copy and print: lines that hold text from
// outside (host paths, a spooler's complaint, the reason of a failure), of
// which no byte may act on the terminal. Where the terminal shows Unicode
// the locale is UTF-8, and so are the names the user types and the host's
// file names: their characters show as themselves. Any other byte above 127
// shows in its visible form ("<E9>"), and an ASCII byte as its glyph, as
// the rest of the status row is drawn.
#pragma once

#include <string_view>

namespace dolv {

class Console;

// Prints `line` through the 80-column text field `field` on `row` in the
// current colours: cut at the field's end, or with `keepCause`, a line too
// long keeps its cause (the part after the last ": ", such as "Permission
// denied") and what does not fit comes out of the middle, where the long
// paths are.
void showStatusLine(Console& console, std::string_view field, int row, std::string_view line, bool keepCause);

}  // namespace dolv
