// The glyph block content (behind its length field): at most five records,
// records and trailer always within the content, and what dolv-attach would
// write for the parsed block is the very bytes that were read.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "document/block_layout.h"
#include "document/block_writer.h"
#include "document/glyph_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view content(reinterpret_cast<const char*>(data), size);
  auto block = dolv::parseGlyphBlock(content);
  if (!block.ok()) {
    if (block.error().empty()) std::abort();
    return 0;
  }
  if (block->records.size() > dolv::layout::kMaxGlyphRecords) std::abort();
  std::size_t used = block->records.empty() && block->trailer.empty()
                         ? 0
                         : dolv::layout::kGlyphHeaderBytes +
                               block->records.size() * dolv::layout::kGlyphRecordBytes + block->trailer.size();
  if (used > size) std::abort();
  if (used > 0 && dolv::encodeGlyphBlock(*block).substr(dolv::layout::kLengthFieldBytes) != content.substr(0, used))
    std::abort();
  return 0;
}
