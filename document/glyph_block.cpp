/*
 * Decodes the block in one pass: both count bytes are checked against the content's size before a
 * record is read, so the copying loop and the trailer copy need no bounds checks of their own.
 */
#include "document/glyph_block.h"

namespace dolv {

Result<GlyphBlock> parseGlyphBlock(std::string_view content) {
  GlyphBlock block;
  if (content.empty()) return block;
  if (content.size() < layout::kGlyphHeaderBytes) return fail("the glyph block is cut short");
  // The cast keeps a byte of 0x80 or more from going negative where char is signed, which would
  // turn into a huge size_t.
  const std::size_t trailerBytes = static_cast<std::uint8_t>(content[0]);
  const std::size_t count = static_cast<std::uint8_t>(content[1]);
  if (count > static_cast<std::size_t>(layout::kMaxGlyphRecords))
    return fail("the glyph block holds " + std::to_string(count) + " glyph records (at most 5)");
  const std::size_t recordsEnd = layout::kGlyphHeaderBytes + count * layout::kGlyphRecordBytes;
  if (recordsEnd > content.size()) return fail("the glyph records run past the glyph block");
  // The check above proved recordsEnd <= content.size(), so this subtraction cannot wrap.
  if (trailerBytes > content.size() - recordsEnd) return fail("the glyph trailer runs past the glyph block");
  for (std::size_t g = 0; g < count; ++g) {
    const char* at = content.data() + layout::kGlyphHeaderBytes + g * layout::kGlyphRecordBytes;
    GlyphRecord record;
    record.code = static_cast<std::uint8_t>(at[0]);
    for (int r = 0; r < layout::kGlyphRows; ++r) record.rows[r] = static_cast<std::uint8_t>(at[1 + r]);
    block.records.push_back(record);
  }
  block.trailer.assign(content.substr(recordsEnd, trailerBytes));
  return block;
}

}  // namespace dolv
