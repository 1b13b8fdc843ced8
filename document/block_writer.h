// The writing side of the attached blocks (see block_layout.h): the line
// index of a text and the byte images of the three blocks, as dolv-attach
// appends them. Everything the viewer refuses to show is refused here first,
// with the line number, so an attached program always opens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/glyph_block.h"
#include "platform/result.h"

namespace dolv {

inline constexpr int kMaxLineBytes = 5999;  // a line of 6000 bytes does not fit the text window

struct TextIndex {
  std::string terminator;            // "\r\n" or "\n"
  std::int16_t lineCount = 0;
  std::int32_t longestLine = 0;
  std::vector<std::int32_t> offsets;  // E[0] to E[n]
};

// Finds the terminator (CR LF when the first LF follows a CR, else LF), the
// lines and the longest one. A last line without a terminator counts as a
// line whose terminator lies just past the end of the text, so it shows whole
// and the text stays byte for byte as it was. Fails with "line N: reason" for
// more than 16000 lines or a line of 6000 bytes or more.
Result<TextIndex> indexText(std::string_view text);

// Blocks 1 to 3, each with its length field. An empty GlyphBlock and an empty
// logo give empty blocks of length 4.
std::string encodeGlyphBlock(const GlyphBlock& glyphs);
std::string encodeLogoBlock(std::string_view logo);
std::string encodeDocumentBlock(const TextIndex& index);

}  // namespace dolv
