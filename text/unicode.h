// Character properties from the Unicode Character Database, generated at
// build time from the data Debian's unicode-data ships (never typed by hand),
// for the viewer and dolv-attach alike.
#pragma once

namespace dolv::text {

// Display cells of one code point, counted as terminals count them (one code
// point at a time; an emoji sequence is the sum of its parts): 2 for East
// Asian wide and fullwidth characters and emoji shown as emoji by default,
// 0 for combining marks, joiners, variation selectors and other format
// characters, 1 otherwise. -1 for what must never reach a terminal raw:
// controls (C0, DEL, C1), unassigned code points and noncharacters,
// surrogates, line and paragraph separators and directional controls.
int displayWidth(char32_t character);

// Unicode simple case folding (statuses C and S): the character a case-blind
// comparison uses in place of `character`; the character itself when it has
// no other case.
char32_t simpleFold(char32_t character);

// Every character whose simple case folding is `folded` (itself a folded
// character), `folded` first, then in code point order; at most `capacity`
// of them are written to `out`. Returns how many there are.
int caseVariants(char32_t folded, char32_t* out, int capacity);

}  // namespace dolv::text
