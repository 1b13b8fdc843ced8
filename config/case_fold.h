// Letter-case folding for the dialog keys and file names: a-z to A-Z, and
// the lower-case letters of code page 850 above 127 to their capitals.
// Every other byte is left as it is. A search folds by the case pairs of the
// document's own charset instead (ops/search_pattern.h): this table pairs
// code page 850's letters, which a code page 437 screen does not show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dolv {

std::string foldCase(std::string_view text);
// Folds in place.
void foldInPlace(std::string& text);

}  // namespace dolv
