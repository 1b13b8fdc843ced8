// UTF-8 reading, for typed characters and for names shown on the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dolv {

// One UTF-8 character at the start of `bytes`: its value and length, or
// U+FFFD and 1 for an invalid byte. `complete` is false when the bytes end in
// the middle of a character that may still come.
std::uint32_t decodeUtf8(std::string_view bytes, std::size_t* length, bool* complete);

}  // namespace dolv
