// Code page 437 as a terminal shows it. Every byte of the document, of typed
// text and of names from the environment reaches the screen through these
// tables, so no byte is ever sent to the terminal as a control code: codes 1
// to 31 and 127 are the usual graphic symbols and 0 is a blank.
#pragma once

#include <cstdint>
#include <string>

namespace dolv {

// The Unicode character shown for a code page 437 byte.
char32_t cp437ToUnicode(std::uint8_t code);

// A printable ASCII character (32..126) that approximates the byte's glyph,
// for terminals outside a UTF-8 locale.
char cp437ToAscii(std::uint8_t code);

// A printable ASCII character that approximates `character` for terminals
// outside a UTF-8 locale: ASCII as itself, a code page 437 glyph as
// cp437ToAscii gives it, '?' for any other character.
char asciiApproximation(char32_t character);

// The code page 437 byte of a typed character, or -1 when it has none.
// Characters below 128 map to themselves; the graphic symbols of codes 1 to
// 31 and 127 map back to those codes.
int unicodeToCp437(char32_t character);

// Appends the UTF-8 form of `character` (a valid scalar value) to `out`.
void appendUtf8(std::string& out, char32_t character);

// The glyph of a code page 437 byte as UTF-8 (utf8 true) or its ASCII
// approximation, appended to `out`.
void appendGlyph(std::string& out, std::uint8_t code, bool utf8);

}  // namespace dolv
