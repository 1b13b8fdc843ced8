// What dolv-attach learns from a text kept as its author wrote it, read in
// pieces so that its size never matters.
//
// The first reading (CharsetSurvey) counts the lines, stops at the limits of
// the format (16,000,000 lines, a text below 2 GiB) and tells which charset
// the text is in: UTF-8 when it is valid UTF-8 (plain ASCII included);
// otherwise code page 437 when it looks like a PC text (box-drawing and block
// bytes B0-DF in runs of three or more, or the bytes 01-08, 0E-19 and 1C-1F,
// which a PC text uses as symbols and no other text holds), else
// Windows-1252.
//
// The second reading (TextColumns) measures each line in display columns as
// the viewer draws it, in the charset chosen: a tab to its next stop (one
// column when tabs show as their glyph), a character by its Unicode width
// (wide and emoji 2, combining 0), a control by its glyph (1), and what the
// viewer writes in a visible form (a byte the charset does not define,
// "<E9>"; a character that must not reach a terminal raw, "<U+0085>") by
// that form's length. It also names the first line with a byte the charset
// does not define.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/charset.h"

namespace dolv {

class CharsetSurvey {
 public:
  void add(std::string_view piece);
  void finish();

  // Empty while the text fits the format; else "line N: ..." naming the line
  // where it stops fitting. Nothing more is counted after it.
  const std::string& limitFault() const { return fault_; }
  std::int64_t lines() const { return lines_; }
  std::uint64_t bytes() const { return bytes_; }
  bool looksLikePcText() const { return boxRuns_ > 0 || symbols_ > 0; }
  Charset likelyCharset() const;

 private:
  void utf8Byte(unsigned char c);

  std::string fault_;
  std::int64_t lines_ = 0;      // lines ended so far
  std::uint64_t bytes_ = 0;
  bool lineOpen_ = false;       // bytes after the last line end
  bool lastWasCr_ = false;
  bool validUtf8_ = true;
  std::int64_t utf8Characters_ = 0;  // characters of more than one byte read as UTF-8
  std::int64_t invalidBytes_ = 0;    // bytes that do not read as UTF-8
  int need_ = 0;                            // continuation bytes still expected
  unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next continuation byte
  int boxRun_ = 0;
  std::int64_t boxRuns_ = 0, symbols_ = 0;
};

class TextColumns {
 public:
  // `tabWidth` 0: a tab shows as its glyph, one column.
  TextColumns(Charset charset, int tabWidth);
  void add(std::string_view piece);
  void finish();

  // The widest line, in display columns (at most INT32_MAX).
  std::int32_t widest() const;
  // The first line with a byte the charset does not define, or 0.
  std::int64_t firstInvalidLine() const { return firstInvalid_; }

 private:
  void endLine();
  void tab();
  // Handles the non-ASCII or control byte at `data[i]` of `size`; returns the
  // bytes it took (0: a UTF-8 character cut by the piece's end, held back).
  std::size_t special(const char* data, std::size_t i, std::size_t size);

  Charset charset_;
  int tabWidth_;
  std::array<std::uint8_t, 256> byteColumns_{};  // single-byte charsets: the columns of each byte
  std::array<bool, 256> byteInvalid_{};
  std::int64_t column_ = 0, widest_ = 0;
  std::int64_t line_ = 1, firstInvalid_ = 0;
  bool lastWasCr_ = false;
  std::string held_;  // the start of a UTF-8 character that the next piece completes
};

// The display columns of one character read from a text, as the viewer draws
// it (see above); a tab is not measured here.
int characterColumns(Charset charset, std::string_view bytes, int* length, bool* valid);

}  // namespace dolv
