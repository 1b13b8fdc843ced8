// Text search in the attached document, forward and backward, with or
// without regard to letter case. The text stays in the program file: it is
// searched in pieces of at most 6000 bytes, each cut just before the first
// byte of a line terminator (the cut byte), so an occurrence inside a line is
// never split between two pieces; the pieces are taken from blocks of up to
// 128 KB read in one go. The line of a hit is found by bisection over the
// line index. SearchState is written only here.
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

// start > 0: the first occurrence beginning at document position `start` or
// later. start < 0: backward from the occurrence at -start - 1; only
// occurrences whose last byte lies at -start - L - 2 or before are looked at
// (L the text's length), so one that ends within L + 1 bytes before the
// current one begins is passed over. `ignoreCase` -1 folds the document's
// letter case (`text` is then already folded).
//
// A hit sets foundPosition, foundLine, foundColumn, topLine (the hit on the
// fourth text row) and leftColumn (the hit's last byte at column 80 at most).
// No hit: a beep and "String "..." not found" on row 2, kept through the next
// redraw; nothing else changes. An empty text (F3 or F9 before any search)
// only beeps. The caller redraws.
//
// A piece that holds no cut byte (a line of 6000 bytes or more, which
// dolv-attach refuses) is searched whole, and the next piece overlaps it by
// L - 1 bytes, so the search still moves on through the document and no
// occurrence inside such a line is lost.
void searchDocument(Viewer& viewer, std::string_view text, std::int32_t start, std::int16_t ignoreCase);

// One-based position of the last occurrence of `pattern` in `text`, 0 when
// there is none or `pattern` is empty. Overlapping occurrences count.
std::int32_t RINSTR(std::string_view text, std::string_view pattern);

}  // namespace dolv
