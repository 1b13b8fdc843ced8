#include "tools/text_conversion.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/cp437.h"
#include "text/decode.h"

namespace dolv {
namespace {

// Every byte as a one-character text, for the forms that are a byte.
constexpr std::array<char, 256> kBytes = [] {
  std::array<char, 256> bytes{};
  for (int b = 0; b < 256; ++b) bytes[static_cast<std::size_t>(b)] = static_cast<char>(b);
  return bytes;
}();

struct AsciiForm {
  char32_t character;
  const char* text;
};

// The usual ASCII forms of common characters that code page 437 lacks (or
// has only among the control codes), by character.
constexpr AsciiForm kAsciiForms[] = {
    {0x00A6, "|"},  {0x00A7, "S"},   {0x00A9, "(C)"}, {0x00AD, ""},     {0x00AE, "(R)"}, {0x00B3, "3"},
    {0x00B6, "P"},  {0x00B8, ","},   {0x00B9, "1"},   {0x00BE, "3/4"},  {0x00D7, "x"},   {0x00DE, "Th"},
    {0x00FE, "th"}, {0x0132, "IJ"},  {0x0133, "ij"},  {0x0152, "OE"},   {0x0153, "oe"},  {0x02BC, "'"},
    {0x02C6, "^"},  {0x02DC, "~"},   {0x2000, " "},   {0x2001, " "},    {0x2002, " "},   {0x2003, " "},
    {0x2004, " "},  {0x2005, " "},   {0x2006, " "},   {0x2007, " "},    {0x2008, " "},   {0x2009, " "},
    {0x200A, " "},  {0x200B, ""},    {0x200C, ""},    {0x200D, ""},     {0x2010, "-"},   {0x2011, "-"},
    {0x2012, "-"},  {0x2013, "-"},   {0x2014, "-"},   {0x2015, "-"},    {0x2016, "||"},  {0x2018, "'"},
    {0x2019, "'"},  {0x201A, ","},   {0x201B, "'"},   {0x201C, "\""},   {0x201D, "\""},  {0x201E, "\""},
    {0x201F, "\""}, {0x2020, "+"},   {0x2021, "+"},   {0x2022, "*"},    {0x2023, ">"},   {0x2024, "."},
    {0x2025, ".."}, {0x2026, "..."}, {0x2027, "-"},   {0x202F, " "},    {0x2030, "%."},  {0x2032, "'"},
    {0x2033, "\""}, {0x2039, "<"},   {0x203A, ">"},   {0x203C, "!!"},   {0x2043, "-"},   {0x2044, "/"},
    {0x205F, " "},  {0x2060, ""},    {0x20AC, "EUR"}, {0x2122, "(TM)"}, {0x2190, "<-"},  {0x2191, "^"},
    {0x2192, "->"}, {0x2193, "v"},   {0x2194, "<->"}, {0x21D0, "<="},   {0x21D2, "=>"},  {0x21D4, "<=>"},
    {0x2212, "-"},  {0x2215, "/"},   {0x2217, "*"},   {0x2260, "!="},   {0x2329, "<"},   {0x232A, ">"},
    {0x25CB, "o"},  {0x25E6, "o"},   {0x2713, "v"},   {0x2714, "v"},    {0x2717, "x"},   {0x2718, "x"},
    {0x27E8, "<"},  {0x27E9, ">"},   {0x3000, " "},   {0xFEFF, ""},     {0xFF0C, ","},
};

static_assert(std::is_sorted(std::begin(kAsciiForms), std::end(kAsciiForms),
                             [](const AsciiForm& a, const AsciiForm& b) { return a.character < b.character; }));

// Characters that code page 437's glyphs stand for as well as their own.
constexpr struct {
  char32_t character;
  unsigned char code;
} kAlsoShownAs[] = {
    {0x03B2, 0xE1},  // beta, drawn as the sharp s
    {0x03BC, 0xE6},  // mu, beside the micro sign
    {0x2126, 0xEA},  // the ohm sign, as omega
    {0x2208, 0xEE},  // element of, as epsilon
    {0x2211, 0xE4},  // n-ary sum, as sigma
};

// The base letters of Latin-1 (U+00C0 on) and Latin Extended-A (U+0100 on),
// for the accented letters that code page 437 lacks.
constexpr std::string_view kLatin1Letters = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr std::string_view kLatinALetters =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";

}  // namespace

Cp437Form cp437Form(char32_t c) {
  // A non-breaking space is a blank to the reader, and to a search.
  if (c == 0x00A0) return {Cp437Form::Ascii, " "};
  int code = unicodeToCp437(c);
  for (const auto& also : kAlsoShownAs)
    if (also.character == c) code = also.code;
  if (code >= 32 && code != 127) return {Cp437Form::Byte, std::string_view(&kBytes[static_cast<std::size_t>(code)], 1)};
  const AsciiForm* end = std::end(kAsciiForms);
  const AsciiForm* form =
      std::lower_bound(std::begin(kAsciiForms), end, c, [](const AsciiForm& f, char32_t x) { return f.character < x; });
  if (form != end && form->character == c) return {Cp437Form::Ascii, form->text};
  if (c >= 0x0300 && c <= 0x036F) return {Cp437Form::Ascii, {}};  // a combining accent: the letter stays
  if (c >= 0xC0 && c < 0xC0 + kLatin1Letters.size()) return {Cp437Form::Ascii, kLatin1Letters.substr(c - 0xC0, 1)};
  if (c >= 0x100 && c < 0x100 + kLatinALetters.size()) return {Cp437Form::Ascii, kLatinALetters.substr(c - 0x100, 1)};
  return {Cp437Form::Unknown, "?"};
}

// ---------------------------------------------------------------------------

namespace {

// A word of eight text bytes holds none of the bytes that the survey looks at
// one by one (non-ASCII, tab, CR, LF): such words are skipped whole.
inline bool plainWord(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto hasByte = [&](std::uint64_t b) {
    std::uint64_t x = w ^ (ones * b);
    return ((x - ones) & ~x & highs) != 0;
  };
  return (w & highs) == 0 && !hasByte('\n') && !hasByte('\r') && !hasByte('\t');
}

}  // namespace

void TextSurvey::add(std::string_view piece) {
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t n = piece.size();
  std::size_t i = 0;
  if (n > 0) openLine_ = true;  // settled below when the piece ends in a line end
  while (i < n) {
    if (need_ == 0 && !lastWasCr_) {
      while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (!plainWord(w)) break;
        i += 8;
      }
      if (i >= n) break;
    }
    const unsigned char b = p[i++];
    if (need_ > 0) {
      if (b >= low_ && b <= high_) {
        --need_;
        low_ = 0x80;
        high_ = 0xBF;
        continue;
      }
      validUtf8_ = false;
      need_ = 0;
    }
    if (b == '\n') {
      ++(lastWasCr_ ? crLf_ : lf_);
      lastWasCr_ = false;
      continue;
    }
    if (lastWasCr_) ++cr_;
    lastWasCr_ = b == '\r';
    if (b == '\t') {
      ++tabs_;
    } else if (b >= 0x80) {
      nonAscii_ = true;
      const text::Utf8Lead lead = text::utf8Lead(b);
      low_ = lead.low;
      high_ = lead.high;
      if (lead.continuations > 0)
        need_ = lead.continuations;
      else
        validUtf8_ = false;
    }
  }
  if (n > 0) openLine_ = p[n - 1] != '\n' && p[n - 1] != '\r';
}

void TextSurvey::finish() {
  if (need_ > 0) validUtf8_ = false;  // cut in the middle of a character
  need_ = 0;
  if (lastWasCr_) ++cr_;
  lastWasCr_ = false;
}

std::string TextSurvey::mostUsedEnd() const {
  if (crLf_ == 0 && lf_ == 0 && cr_ == 0) return "\n";
  if (crLf_ >= lf_ && crLf_ >= cr_) return "\r\n";
  return lf_ >= cr_ ? "\n" : "\r";
}

bool TextSurvey::lineEndsNeedWork() const {
  const int kinds = (crLf_ > 0) + (lf_ > 0) + (cr_ > 0);
  return kinds > 1 || cr_ > 0;
}

// ---------------------------------------------------------------------------

TextConverter::TextConverter(bool fromUtf8, int tabWidth, std::string terminator)
    : fromUtf8_(fromUtf8), tabWidth_(tabWidth), terminator_(std::move(terminator)) {
  terminatorKind_ = terminator_ == "\r\n" ? 0 : terminator_ == "\n" ? 1 : 2;
}

void TextConverter::endLine(int kind, std::string& out) {
  if (kind != terminatorKind_) notes_.lineEnds.add(line_);
  out += terminator_;
  ++line_;
  column_ = 0;
}

void TextConverter::character(char32_t c, std::string& out) {
  if (atStart_ && c == 0xFEFF) return;  // a byte order mark says only "UTF-8"
  const Cp437Form form = cp437Form(c);
  (form.kind == Cp437Form::Byte    ? notes_.toCp437
   : form.kind == Cp437Form::Ascii ? notes_.toAscii
                                   : notes_.unknown)
      .add(line_);
  out += form.text;
  column_ += static_cast<std::int64_t>(form.text.size());
}

void TextConverter::convert(std::string_view piece, std::string& out) {
  const std::size_t n = piece.size();
  for (std::size_t i = 0; i < n;) {
    if (need_ == 0 && !lastWasCr_) {
      // Runs of plain bytes go out whole.
      std::size_t end = i;
      while (end + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, piece.data() + end, 8);
        if (!plainWord(w)) break;
        end += 8;
      }
      if (end > i) {
        out.append(piece.data() + i, end - i);
        column_ += static_cast<std::int64_t>(end - i);
        i = end;
        atStart_ = false;
        continue;
      }
    }
    const char ch = piece[i++];
    const auto b = static_cast<unsigned char>(ch);
    if (need_ > 0) {  // the text is valid UTF-8: this is a continuation byte
      pending_ = pending_ << 6 | (b & 0x3F);
      if (--need_ == 0) {
        character(pending_, out);
        atStart_ = false;
      }
      continue;
    }
    if (lastWasCr_) {
      lastWasCr_ = false;
      if (b == '\n') {
        endLine(0, out);
        atStart_ = false;
        continue;
      }
      endLine(2, out);
    }
    if (b == '\r') {
      lastWasCr_ = true;
    } else if (b == '\n') {
      endLine(1, out);
    } else if (b == '\t' && tabWidth_ > 0) {
      notes_.tabs.add(line_);
      const std::int64_t blanks = tabWidth_ - column_ % tabWidth_;
      out.append(static_cast<std::size_t>(blanks), ' ');
      column_ += blanks;
    } else if (b >= 0x80 && fromUtf8_) {
      need_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
      pending_ = b & (0x3F >> need_);
      continue;  // atStart_ stays until the character is whole
    } else {
      out += ch;
      ++column_;
    }
    atStart_ = false;
  }
}

void TextConverter::finish(std::string& out) {
  if (lastWasCr_) endLine(2, out);
  lastWasCr_ = false;
}

}  // namespace dolv
