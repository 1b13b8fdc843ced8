// The control-string notation of the printer strings (/INITT=, /INITW=,
// /AFTERP=, /AFTERF=): printable text that stands for any bytes. "&H" starts
// a run of hexadecimal pairs, "\" and three decimal digits stand for one
// byte anywhere, and a result that reads NULL is the empty string.
#pragma once

#include <string>
#include <string_view>

namespace dolv {

// Decodes `text` (letter case as typed). Never fails: malformed hex text is
// plain text, and a decimal escape above 255, which fits no byte, is kept as
// its four characters of plain text.
std::string decodeControlString(std::string_view text);

}  // namespace dolv
