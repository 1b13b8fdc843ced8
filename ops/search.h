// Text search in the attached document, forward and backward, with or
// without regard to letter case. The text stays in the program file: it is
// searched in pieces of at most 6000 bytes, each cut just before the first
// byte of a line terminator (the cut byte), so an occurrence inside a line is
// never split between two pieces; the pieces are taken from blocks of up to
// 128 KB read in one go. The search text is typed (UTF-8) and looked for as
// the document's charset writes it (ops/search_pattern.h). The line of a hit
// is found by bisection over the line index. SearchState is written only here.
#pragma once

#include <cstdint>
#include <string_view>

namespace dolv {

struct Viewer;

inline constexpr std::string_view kSearchPrompt = "Search for what character string? ";

// The prompt of "/" (exact case) and "\", "F", "f" (case ignored): reads the
// text on row 2 and starts a new search at the first byte of the document,
// wherever the view stands. An empty entry or Esc changes nothing.
void promptSearch(Viewer& viewer, char key);

// `text` is UTF-8: the search text as SearchState keeps it. start > 0: the
// first occurrence beginning at document position `start` or later. start <
// 0: backward from the occurrence at -start - 1; only occurrences whose last
// byte lies at -start - L - 2 or before are looked at (L the fewest bytes an
// occurrence takes), so one that ends within L + 1 bytes before the current
// one begins is passed over. `ignoreCase` -1 matches by the case pairs of the
// document's charset. A text with a character the charset cannot hold is
// found nowhere.
//
// A hit sets foundPosition, foundLine, foundColumn, foundLength (the bytes it
// covers), findOccurrences, topLine (the hit on the fourth text row) and
// leftColumn (the hit's last cell at the text area's last column at most, by
// display columns). No hit: a beep and "String "..." not found" on row 2,
// kept through the next redraw; foundLength becomes 0, so nothing shows in
// the found-text colours, and nothing else changes. An empty text (F3 or F9
// before any search) only beeps. The caller redraws.
//
// A piece that holds no cut byte (a line of 6000 bytes or more) is searched
// whole, and the next piece overlaps it by the longest occurrence less one
// byte, so the search moves on through the document and no occurrence
// inside such a line is lost.
void searchDocument(Viewer& viewer, std::string_view text, std::int32_t start, std::int16_t ignoreCase);

// One-based position of the last occurrence of `pattern` in `text`, 0 when
// there is none or `pattern` is empty. Overlapping occurrences count.
std::int32_t RINSTR(std::string_view text, std::string_view pattern);

}  // namespace dolv
