// Option application: each token of the combined option string is matched
// against the option table, in the table's order, and changes the settings
// record. The table matches an upper-cased copy of the token; values that
// keep their letter case (titles, printer strings, the list file) come from
// the token as typed. A help request or an unexpected parameter ends in the
// usage screen.
#pragma once

#include <climits>
#include <optional>
#include <string>
#include <string_view>

#include "config/setup.h"
#include "config/tokenizer.h"

namespace dolv {

inline constexpr std::string_view kDebugPrefix = "DEBUG: Portion$()=";
inline constexpr std::string_view kUnexpectedParameter = "Unexpected parameter ";
inline constexpr std::string_view kMouseIgnored = "/MOUSE ignored--no mouse detected";
inline constexpr std::int32_t kLargestStartLine = INT32_MAX;
#ifndef DOLV_VERSION
#define DOLV_VERSION "unknown"
#endif
inline constexpr std::string_view kVersionLine = "DOLV " DOLV_VERSION;

// Applies slots 1 to 20 in order (a /COLOR= token also uses up the colour
// groups after it). Returns the exit status when the usage screen has ended
// the run; nothing when set-up goes on. When `monochromeFromSlot` is not 0,
// the monochrome flag is set before that slot is applied, or after the last
// one when it lies past slot 20 (NO_COLOR: after the stored defaults, before
// everything the user wrote).
std::optional<int> applyOptions(ConfigContext& context, TokenList& tokens, int monochromeFromSlot = 0);

// The attached-document token ".": title and date from the identity markers;
// a date that does not look like one (third and sixth characters "/") joins
// the title instead.
void applyAttachedDocument(Settings& settings, const IdentityMarkers& markers);

// The value of the decimal number at the start of `text` (leading blanks,
// a sign, digits, a fraction); 0 when it does not start with one. Text after
// the number is ignored.
double numericValue(std::string_view text);

// To the nearest whole number, halves to the even one.
double roundHalfEven(double value);

// Letters a to z upper-cased, everything else as it is.
std::string upperAscii(std::string_view text);

}  // namespace dolv
