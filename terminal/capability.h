// Terminfo strings as the frame writer sends them: without their padding,
// expanded with their parameters (the common ECMA-48 forms without the
// terminfo interpreter, in their shortest form), and what they are.
#pragma once

#include <string>
#include <string_view>

namespace dolv {

// A terminfo string without its padding: every "$<" delay ">" (digits, a
// point, "*" or "/") is taken out, since the viewer never waits for a
// terminal to catch up.
std::string withoutPadding(std::string_view capability);

// Expands a terminfo format with up to two numeric parameters.
std::string expandCapability(const std::string& format, int p1, int p2 = 0);

// Appends `format` expanded with `p1` and `p2`, in the shortest form the
// terminal takes (a cursor address leaves out a column and row of 1).
void appendExpanded(std::string& out, const std::string& format, int p1, int p2);
std::string expand(const std::string& format, int p1, int p2);

// The parameters of a lone SGR sequence ("\E[33m" gives "33"); empty when
// the string is something else.
std::string sgrParameters(const std::string& s);

// Whether the scroll region format is the ECMA-48 one, whose form without
// parameters is the whole screen.
bool resetsWholeRegion(const std::string& scrollRegion);

}  // namespace dolv
