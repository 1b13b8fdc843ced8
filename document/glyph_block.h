// The glyph block (block 1): up to five replacement character shapes and the
// glyph trailer, the short text that shows them. Its content (behind the
// block's length field) is T (trailer bytes), G (records), G records of a
// character code and 16 pixel rows (top first, bit 7 leftmost), then the T
// trailer bytes. A terminal cannot load shapes, so the viewer only validates
// the block; dolv-attach writes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/block_layout.h"
#include "platform/result.h"

namespace dolv {

struct GlyphRecord {
  std::uint8_t code = 0;
  std::array<std::uint8_t, layout::kGlyphRows> rows{};
};

struct GlyphBlock {
  std::vector<GlyphRecord> records;  // at most 5
  std::string trailer;
};

// Reads the block content. An empty content (a block of length 4) is a block
// without glyphs. Fails when G is above 5 or the records or the trailer would
// run past the content; bytes after the trailer are ignored.
Result<GlyphBlock> parseGlyphBlock(std::string_view content);

}  // namespace dolv
