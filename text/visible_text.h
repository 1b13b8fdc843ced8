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
// followed by LF, and in a document whose line end is CR alone, that CR
// (written as LF, so lines do not overwrite each other).
class VisibleText {
 public:
  VisibleText(bool utf8, bool crLineEnd) : utf8_(utf8), crLineEnd_(crLineEnd) {}

  // Appends the visible form of `piece` to `out`. A CR at the end of a piece
  // waits for the first byte of the next one.
  void append(std::string_view piece, std::string& out);
  // Appends what is still waiting (a CR at the very end).
  void finish(std::string& out);

 private:
  bool utf8_;
  bool crLineEnd_;
  bool pendingCr_ = false;
};

// A name from outside in a message: controls as for the document; where the
// locale is UTF-8, well-formed UTF-8 characters from U+00A0 up stay as they
// are (a path may be in any script), every other byte of 128 and above
// becomes its "M-" form.
std::string visibleName(std::string_view bytes, bool utf8);

}  // namespace dolv
