// The scan of bytes in memory for a search pattern (ops/search_pattern.h).
// It looks at 64 candidate starts at a time: it compares 16 bytes at once
// against the filter of one byte of the pattern (its first, unless that
// says little) and the 16 bytes a fixed offset further on against the
// filter of the byte there (the GCC vector
// extensions, which become SSE2 on x86-64 and NEON on ARM, so the program
// runs on any processor of its architecture), and only a start where both
// pass is checked in full. In text that is several times faster than
// memmem, and a search that ignores case needs no folded copy of the text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ops/search_pattern.h"

namespace dolv {

// The first (`forward`) or last occurrence of `pattern` that lies wholly in
// the `size` bytes at `data`: one more than the offset of its first byte, 0
// when there is none. Overlapping occurrences count.
std::int64_t findOccurrence(const SearchPattern& pattern, const char* data, std::size_t size, bool forward);

}  // namespace dolv
