// The two text formats dolv-attach reads for the optional blocks, so that a
// logo or a glyph set can be written in any editor.
//
// Logo file: text as it is to appear, in code page 437 or UTF-8 (readLogo
// tells which). "\cHH" (two hex digits) starts a new run written in
// attribute HH (bits 0-3 foreground, 4-6 background, 7 blink) and must come
// first; "\xHH" is the byte HH (not 00); "\\" is a backslash. Each line end
// becomes one LF, so each line of the file is one row of the screen; the
// last line's end is dropped, so a 24-line logo does not scroll the screen.
// Colour settings at the end that no text follows are dropped (all but the
// first): what is written, the viewer shows.
//
// Glyph file: lines starting with ';' and blank lines are skipped.
//   trailer CODE...    the glyph trailer, as decimal character codes
//   glyph CODE         followed by 16 rows of 8 '#' (set) or '.' (clear)
// At most 5 glyphs and a trailer of at most 255 codes.
#pragma once

#include <string>
#include <string_view>

#include "document/glyph_block.h"
#include "platform/result.h"
#include "text/charset.h"

namespace dolv {

// The logo block content; fails with "line N: reason".
Result<std::string> parseLogoText(std::string_view text);
// The glyph block; fails with "line N: reason".
Result<GlyphBlock> parseGlyphText(std::string_view text);

// How a logo's bytes are to be read, and the one note that says so: as
// UTF-8 when every run is valid UTF-8 and one holds a character outside
// ASCII, so it shows as its author wrote it; else as code page 437, as every
// logo of the first version. With `cp437` a UTF-8 logo (the logo block
// content, as parseLogoText makes it) is written in code page 437, as the
// text and the title are.
struct LogoReading {
  Charset charset = Charset::Cp437;
  std::string note;
};
Result<LogoReading> readLogo(std::string& logo, bool cp437);

}  // namespace dolv
