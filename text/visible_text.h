// Text for a terminal that the viewer does not drive: the document written
// out when no full screen can be shown, and names from outside (a TERM value,
// the program's path) in messages. No byte of such text may act on the
// terminal, so every control byte is written in the visible form that cat -v
// uses: ESC as "^[", DEL as "^?". Bytes of 128 and above can form C1 controls
// (CSI is 0x9B) or, in a UTF-8 terminal, invalid sequences; they become
// code page 437 glyphs in UTF-8 where the locale is UTF-8 (the document is
// code page 437 text), "M-" forms otherwise ("M-^[" for 0x9B).
#pragma once

#include <string>
#include <string_view>

#include "text/decode.h"

namespace dolv {

namespace text {

// The visible form of what the screen may not show as it is, in ASCII that
// no text can be taken for once the screen marks it (it is drawn in the
// row's colours reversed): a byte the charset does not define as "<E9>", a
// character that must not reach the terminal raw (a C1 control, an
// unassigned code point, a directional control) as "<U+0085>".
std::string escapedForm(const CharRead& read);

// The glyph a C0 control or DEL of the text shows as, in every charset: the
// PC's graphic symbols, as a code page 437 text shows those bytes (0 as a
// blank).
char32_t controlGlyph(char32_t control);

}  // namespace text

// The document's bytes, piece by piece. Line ends stay line ends: LF, CR
// followed by LF, and where a CR alone ends a line (`crLineEnd`: a document
// whose lines end so, or whose line ends differ), that CR, written as LF so
// lines do not overwrite each other; any other CR is "^M". A code page 437
// document's bytes of 128 and above are its glyphs in UTF-8 (`utf8`, the
// locale is UTF-8) or "M-" forms; another charset's text is decoded and
// written as its characters, with every byte the charset does not define,
// every C1 control and every character that must not reach the terminal raw
// in its visible form ("<E9>", "<U+0085>"), as on the screen; outside a
// UTF-8 locale each character beyond ASCII is its "<U+00E9>" form.
class VisibleText {
 public:
  VisibleText(bool utf8, bool crLineEnd, Charset charset = Charset::Cp437)
      : utf8_(utf8), crLineEnd_(crLineEnd), charset_(charset) {}

  // Appends the visible form of `piece` to `out`. A CR at the end of a piece
  // waits for the first byte of the next one, as does a character that the
  // piece cuts.
  void append(std::string_view piece, std::string& out);
  // Appends what is still waiting (a CR or a cut character at the very end).
  void finish(std::string& out);

 private:
  void appendCharacters(std::string_view bytes, std::string& out);

  bool utf8_;
  bool crLineEnd_;
  Charset charset_;
  bool pendingCr_ = false;
  std::string held_;  // the start of a character that the last piece cut
};

// A name from outside in a message: controls as for the document; where the
// locale is UTF-8, well-formed UTF-8 characters from U+00A0 up stay as they
// are (a path may be in any script), every other byte of 128 and above
// becomes its "M-" form.
std::string visibleName(std::string_view bytes, bool utf8);

}  // namespace dolv
