// How dolv-attach prepares a text for a viewer that shows every byte as a
// code page 437 glyph, one byte per cell, with no tab stops. The text is read
// twice, in pieces, so its size never matters: a survey first (is it UTF-8?
// which line ends does it use? does it hold tabs?), then, when something must
// change, the conversion, whose output is what gets attached.
//
// - A text that is valid UTF-8 and holds non-ASCII characters is converted:
//   a character that code page 437 has becomes its byte, a common one that it
//   lacks its usual ASCII form (dashes, curly quotes, the ellipsis, odd blanks,
//   the euro, accented letters), anything else "?". Any other text is taken as
//   code page 437 already. The bytes 1 to 31 and 127 are never produced: in a
//   text they are control characters (a tab, a line end), not their glyphs.
// - Tabs are expanded to the next multiple of the tab width (0 keeps them).
// - CR LF, LF and CR all end lines; every line end is written as the one the
//   text uses most, so no two lines merge and none splits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dolv {

// What the first reading finds.
class TextSurvey {
 public:
  void add(std::string_view piece);
  void finish();

  bool utf8() const { return nonAscii_ && validUtf8_; }  // valid UTF-8 holding non-ASCII characters
  std::int64_t tabs() const { return tabs_; }
  // Line ends of each kind, and the lines of the text read that way.
  std::int64_t crLf() const { return crLf_; }
  std::int64_t lf() const { return lf_; }
  std::int64_t cr() const { return cr_; }
  std::int64_t lines() const { return crLf_ + lf_ + cr_ + (openLine_ ? 1 : 0); }
  // The line end used most: CR LF, then LF, then CR on a tie; LF for a text
  // without any.
  std::string mostUsedEnd() const;
  // More than one kind of line end, or CR alone: the lines as the viewer
  // would find them in the bytes as they are (by the first LF) are not the
  // text's lines.
  bool lineEndsNeedWork() const;

 private:
  bool validUtf8_ = true;
  bool nonAscii_ = false;
  int need_ = 0;                            // continuation bytes still expected
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next continuation byte
  bool lastWasCr_ = false;
  bool openLine_ = false;  // bytes after the last line end
  std::int64_t tabs_ = 0, crLf_ = 0, lf_ = 0, cr_ = 0;
};

// How many characters of one kind were changed, and the first line with one.
struct ChangeCount {
  std::int64_t count = 0;
  std::int64_t firstLine = 0;
  void add(std::int64_t line) {
    if (count++ == 0) firstLine = line;
  }
};

struct ConversionNotes {
  ChangeCount toCp437;   // characters that became their code page 437 byte
  ChangeCount toAscii;   // characters that code page 437 lacks, written in ASCII
  ChangeCount unknown;   // characters written as "?"
  ChangeCount tabs;      // tabs expanded
  ChangeCount lineEnds;  // line ends written as another kind
};

// The second reading: the text as the viewer is to show it.
class TextConverter {
 public:
  // `fromUtf8`: the text is valid UTF-8 (TextSurvey::utf8). `tabWidth` 0
  // keeps tabs. `terminator`: "\r\n", "\n" or "\r", written for every line end.
  TextConverter(bool fromUtf8, int tabWidth, std::string terminator);
  // Appends the converted form of the next piece of the text to `out`.
  void convert(std::string_view piece, std::string& out);
  // Appends what the end of the text still holds back (a last CR).
  void finish(std::string& out);
  const ConversionNotes& notes() const { return notes_; }

 private:
  void endLine(int kind, std::string& out);  // kind: 0 CR LF, 1 LF, 2 CR
  void character(char32_t c, std::string& out);

  bool fromUtf8_;
  int tabWidth_;
  std::string terminator_;
  int terminatorKind_;
  ConversionNotes notes_;
  std::int64_t line_ = 1;
  std::int64_t column_ = 0;  // bytes written on the current line
  bool lastWasCr_ = false;
  bool atStart_ = true;  // nothing read yet: a byte order mark there is dropped
  int need_ = 0;
  char32_t pending_ = 0;
};

// The code page 437 form of one character: its byte, its ASCII form (which
// may be empty: a zero-width character or a combining accent is dropped), or
// "?".
struct Cp437Form {
  enum Kind { Byte, Ascii, Unknown } kind;
  std::string_view text;
};
Cp437Form cp437Form(char32_t character);

}  // namespace dolv
