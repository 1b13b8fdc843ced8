// The option tokenizer: splits the combined option string into at most 20
// option tokens. Blanks separate tokens; an opening parenthesis is always a
// token of its own, closing parentheses at the end of a word are split off,
// and a token that starts with a double quote or an apostrophe runs to the
// same quote again. The list never grows past its slots: text left after the
// 20th token goes to slot 0, and a split-off ")" that would need a slot past
// 20 is dropped.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace dolv {

inline constexpr int kTokenSlots = 20;

// Slots 1 to 20 hold the tokens in order (empty once the text runs out);
// slot 0 holds the text left after slot 20.
using TokenList = std::array<std::string, kTokenSlots + 1>;

// `slotsUsed`, when given, receives the number of the last slot filled (0 to 20).
TokenList tokenize(std::string_view source, int* slotsUsed = nullptr);

}  // namespace dolv
