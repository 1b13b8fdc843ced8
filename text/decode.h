// Reading characters out of a document's bytes and writing them back, in the
// document's own charset. Every byte is accounted for: a byte the charset
// does not define is read as one invalid byte, never skipped, so what the
// viewer shows and searches stays in step with the bytes it writes out.
#pragma once

#include <string>
#include <string_view>

#include "text/charset.h"

namespace dolv::text {

struct CharRead {
  char32_t character;  // the character; for an invalid byte, the byte's value
  int length;          // bytes read, 1 to 4
  bool valid;          // false: a byte that is no character of the charset
};

// The character at the start of `bytes` (not empty). Controls are read as the
// controls they are (a code page 437 byte 0x1B is U+001B); showing them as
// glyphs is the screen's business. UTF-8 is read strictly: an overlong form,
// a surrogate, a code above U+10FFFF or a sequence cut short makes its first
// byte one invalid byte.
CharRead readChar(Charset charset, std::string_view bytes);

// Appends `character` in the charset's bytes to `out`; false, and nothing
// appended, when the charset cannot hold it.
bool appendInCharset(Charset charset, char32_t character, std::string& out);

// One UTF-8 character at the start of `bytes`, for typed text, which may
// arrive a byte at a time: its value and length, or U+FFFD and length 1 for
// an invalid byte. `complete` is false when the bytes end in the middle of a
// character that may still come.
char32_t decodeUtf8(std::string_view bytes, std::size_t* length, bool* complete);

// What a byte of 80 or above asks of the bytes after it in valid UTF-8, for
// checks that see a text a byte at a time: how many continuation bytes must
// follow (-1 when the byte starts no form) and the range the first of them
// must lie in (the later ones lie in 80-BF), which leaves out overlong forms,
// surrogates and codes above U+10FFFF.
struct Utf8Lead {
  int continuations;
  unsigned char low, high;
};
Utf8Lead utf8Lead(unsigned char byte);

// The Unicode character of a Windows-1252 byte, or 0 for the five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t cp1252ToUnicode(unsigned char byte);

}  // namespace dolv::text

namespace dolv {
using text::decodeUtf8;
}  // namespace dolv
