/*
 * Turns two hand-written text forms, a logo with colour escapes and a block of glyph drawings,
 * into the data dolv works with, and settles which character set a logo is read in. Both parsers
 * cut their input with splitLines and stop at the first bad line, returning a reason that atLine
 * prefixes with its one-based number. readLogo works on the byte form of a logo, in which a mark
 * and an attribute byte open each colour run, and may rewrite it in place. The functions share no
 * state.
 */
#include "tools/text_formats.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <vector>

#include "document/block_layout.h"
#include "document/logo.h"
#include "text/decode.h"
#include "tools/text_conversion.h"

namespace dolv {
namespace {

Error atLine(int line, const std::string& reason) { return fail("line " + std::to_string(line) + ": " + reason); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // tolower is undefined for negative values other than EOF, which bytes from 0x80 on become where
  // char is signed; hence the cast.
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The views point into `text`, whose bytes must outlive them. A final LF adds no empty line: "a\n"
// gives one line, "a\n\n" two, and an empty text none.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t lf = text.find('\n', from);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

// A decimal code 0 to 255, the whole word.
bool parseCode(const std::string& word, int& code) {
  // At most three digits, so stoi can neither throw nor overflow; 256 to 999 get past this and are
  // refused by the range check at the end. Leading zeros are accepted.
  if (word.empty() || word.size() > 3) return false;
  for (char c : word)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  code = std::stoi(word);
  return code <= 255;
}

}  // namespace

// Builds the logo byte by byte: "\c1FHi" becomes 00 1F 48 69, and lines are joined by a single LF.
Result<std::string> parseLogoText(std::string_view text) {
  std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty()) return fail("the logo file is empty");
  std::string logo;
  struct Run {
    std::size_t at;  // where its NUL stands
    int line;        // the logo file's line of its \c
  };
  // Positions are recorded because the bytes alone are ambiguous from the end: a NUL there may be
  // a run's mark or its attribute 00.
  std::vector<Run> runs;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int lineNumber = static_cast<int>(n + 1);
    std::string_view line = lines[n];
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (logo.empty() && !line.substr(i).starts_with("\\c"))
        return atLine(lineNumber, "a logo starts with a colour setting \\cHH");
      if (line[i] != '\\') {
        logo.push_back(line[i]);
        continue;
      }
      if (i + 1 >= line.size()) return atLine(lineNumber, "a backslash ends the line (write \\\\ for one)");
      char kind = line[i + 1];
      if (kind == '\\') {
        logo.push_back('\\');
        ++i;
        continue;
      }
      if (kind != 'c' && kind != 'x') return atLine(lineNumber, std::string("unknown escape \\") + kind);
      // A digit missing at the end of the line counts as -1, so it gets the same error as a wrong
      // one.
      int high = i + 2 < line.size() ? hexDigit(line[i + 2]) : -1;
      int low = i + 3 < line.size() ? hexDigit(line[i + 3]) : -1;
      if (high < 0 || low < 0) return atLine(lineNumber, std::string("\\") + kind + " needs two hex digits");
      char value = static_cast<char>(high * 16 + low);
      if (kind == 'c') {
        runs.push_back({logo.size(), lineNumber});
        logo.push_back('\0');
        logo.push_back(value);
      } else {
        if (value == '\0') return atLine(lineNumber, "\\x00 cannot appear in a logo (it starts a colour run)");
        logo.push_back(value);
      }
      // The escape is four characters long; the loop's own ++i steps over the fourth.
      i += 3;
    }
    // An empty first line never enters the loop above; without this check its LF would come before
    // the first colour setting.
    if (logo.empty()) return atLine(lineNumber, "a logo starts with a colour setting \\cHH");
    // One byte per line end: printed, a CR LF would move down two rows.
    if (n + 1 < lines.size()) logo += '\n';
  }
  // A colour setting that no text follows changes nothing on the screen, and
  // one of attribute 00 there would end the logo in a NUL, which the viewer
  // refuses: such settings are left out, all but the first.
  while (runs.size() > 1 && runs.back().at + 2 == logo.size()) {
    // For "\c1FHi\c07\c00" the marks stand at 0, 4 and 6 of 8 bytes: the cuts go to 6, then to 4,
    // and stop at the run that has text.
    logo.resize(runs.back().at);
    runs.pop_back();
  }
  if (logo.back() == '\0')
    return atLine(runs.back().line, "a logo of one colour setting \\c00 and no text cannot be shown");
  return logo;
}

// Blank lines and lines whose first word begins with ';' are skipped between entries. A text with
// no entries gives an empty block, not an error.
Result<GlyphBlock> parseGlyphText(std::string_view text) {
  GlyphBlock block;
  bool haveTrailer = false;
  std::vector<std::string_view> lines = splitLines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int lineNumber = static_cast<int>(n + 1);
    std::istringstream words{std::string(lines[n])};
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == ';') continue;
    if (keyword == "trailer") {
      if (haveTrailer) return atLine(lineNumber, "a second trailer line");
      haveTrailer = true;
      for (std::string word; words >> word;) {
        int code = 0;
        if (!parseCode(word, code)) return atLine(lineNumber, "'" + word + "' is not a character code 0 to 255");
        if (block.trailer.size() == 255) return atLine(lineNumber, "a trailer holds at most 255 codes");
        block.trailer.push_back(static_cast<char>(code));
      }
    } else if (keyword == "glyph") {
      std::string word, extra;
      int code = 0;
      // The attempt to read one more word is what refuses "glyph 65 66".
      if (!(words >> word) || !parseCode(word, code) || (words >> extra))
        return atLine(lineNumber, "glyph takes one character code 0 to 255");
      if (block.records.size() == static_cast<std::size_t>(layout::kMaxGlyphRecords))
        return atLine(lineNumber, "more than 5 glyphs");
      GlyphRecord record;
      record.code = static_cast<std::uint8_t>(code);
      for (int r = 0; r < layout::kGlyphRows; ++r) {
        // This moves the outer loop's index, so the rows are consumed here and must follow
        // directly: a blank or ';' line among them is refused as a bad row.
        ++n;
        if (n >= lines.size()) return atLine(lineNumber, "glyph " + word + " has fewer than 16 rows");
        std::string_view row = lines[n];
        while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.remove_suffix(1);
        if (row.size() != 8 || row.find_first_not_of("#.") != std::string_view::npos)
          return atLine(static_cast<int>(n + 1), "a glyph row is 8 characters of '#' and '.'");
        // The leftmost character is the highest bit: "#......#" gives 0x81.
        std::uint8_t bits = 0;
        for (int c = 0; c < 8; ++c)
          if (row[c] == '#') bits |= static_cast<std::uint8_t>(0x80 >> c);
        record.rows[r] = bits;
      }
      block.records.push_back(record);
    } else {
      return atLine(lineNumber, "unknown keyword '" + keyword + "' (trailer or glyph)");
    }
  }
  return block;
}

// `cp437` asks for a UTF-8 logo to be converted; a logo that is plain ASCII or not valid UTF-8 is
// left alone whatever it says. `logo` changes only when the conversion succeeds.
Result<LogoReading> readLogo(std::string& logo, bool cp437) {
  Logo parsed = parseLogo(logo);
  // Only the text of the runs is tested: an attribute such as 9F is a colour and must not make the
  // logo count as non-ASCII.
  const bool ascii = std::all_of(parsed.runs.begin(), parsed.runs.end(), [](const LogoRun& run) {
    return std::all_of(run.text.begin(), run.text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  });
  if (ascii) return LogoReading{Charset::Cp437, "the logo is read as code page 437 (it is plain ASCII)"};
  if (const int row = firstNonUtf8Row(parsed); row > 0)
    return LogoReading{Charset::Cp437,
                       "the logo is read as code page 437 (line " + std::to_string(row) + " is not UTF-8)"};
  if (!cp437) return LogoReading{Charset::Utf8, "the logo is read as UTF-8"};
  std::int64_t unknown = 0;
  for (LogoRun& run : parsed.runs) {
    std::string converted;
    for (std::string_view text = run.text; !text.empty();) {
      const text::CharRead read = text::readChar(Charset::Utf8, text);
      // cp437Form never yields the bytes 1 to 31, so a line end passed through it would be lost.
      if (read.character < 0x80) {  // ASCII, the line ends included, stays
        converted += text.front();
        text.remove_prefix(1);
        continue;
      }
      text.remove_prefix(static_cast<std::size_t>(read.length));
      const Cp437Form form = cp437Form(read.character);
      unknown += form.kind == Cp437Form::Unknown ? 1 : 0;
      // The form may be empty or several bytes long (the euro sign becomes "EUR"), so a row can
      // change its width.
      converted += form.text;
    }
    run.text = std::move(converted);
  }
  // A run whose characters were all dropped (combining accents) at the end
  // changes nothing: its colour setting goes, as the logo file's own would.
  while (parsed.runs.size() > 1 && parsed.runs.back().text.empty()) parsed.runs.pop_back();
  // The loop above keeps the first run even when it is empty. With attribute 00 the rebuilt logo
  // would end in a NUL; any other attribute is let through.
  if (parsed.runs.back().text.empty() && parsed.runs.back().attribute == 0)
    return fail("the logo in code page 437 is a colour setting \\c00 and no text, which cannot be shown");
  logo.clear();
  for (const LogoRun& run : parsed.runs) {
    logo += static_cast<char>(layout::kLogoRunMark);
    logo += static_cast<char>(run.attribute);
    logo += run.text;
  }
  return LogoReading{Charset::Cp437, "the logo's UTF-8 is written in code page 437" +
                                         (unknown > 0 ? " (" + std::to_string(unknown) + " as \"?\")" : std::string())};
}

}  // namespace dolv
