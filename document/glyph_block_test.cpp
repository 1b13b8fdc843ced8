/*
 * Checks the parser against the block writer: blocks built by one helper are encoded, stripped of
 * their length field and parsed again, and the damaged inputs are mostly made by altering such
 * encoded content.
 */
#include "document/glyph_block.h"

#include <gtest/gtest.h>

#include "document/block_writer.h"

namespace dolv {
namespace {

GlyphBlock sample(int records, std::string trailer) {
  GlyphBlock block;
  for (int g = 0; g < records; ++g) {
    GlyphRecord record;
    record.code = static_cast<std::uint8_t>(221 + g);
    // With up to 5 records the row bytes run from 0 to 79 without repeating, so a swapped row or
    // record shows up in the comparison.
    for (int r = 0; r < 16; ++r) record.rows[r] = static_cast<std::uint8_t>(g * 16 + r);
    block.records.push_back(record);
  }
  block.trailer = std::move(trailer);
  return block;
}

// The first 4 bytes are the block's length field, which parseGlyphBlock does not expect.
std::string contentOf(const GlyphBlock& block) { return encodeGlyphBlock(block).substr(4); }

TEST(GlyphBlock, ReadsWhatTheWriterWrites) {
  for (int records : {0, 3, 5}) {
    SCOPED_TRACE(records);
    GlyphBlock written = sample(records, std::string(" \xDD\xDE\xE0 "));
    auto read = parseGlyphBlock(contentOf(written));
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->records.size(), static_cast<std::size_t>(records));
    for (int g = 0; g < records; ++g) {
      EXPECT_EQ(read->records[g].code, written.records[g].code);
      EXPECT_EQ(read->records[g].rows, written.records[g].rows);
    }
    EXPECT_EQ(read->trailer, written.trailer);
  }
  // 4 length bytes + 2 count bytes + 3 * 17 record bytes + 5 trailer bytes = 62.
  EXPECT_EQ(encodeGlyphBlock(sample(3, "12345")).size(), 62u);
}

TEST(GlyphBlock, EmptyBlockHasNoGlyphs) {
  auto read = parseGlyphBlock("");
  ASSERT_TRUE(read.ok());
  EXPECT_TRUE(read->records.empty());
  EXPECT_TRUE(read->trailer.empty());
}

TEST(GlyphBlock, RefusesDamage) {
  std::string six = contentOf(sample(5, "ab"));
  six[1] = 6;
  // Room for a whole sixth record, so the refusal comes from the count limit and not from missing
  // bytes.
  six += std::string(17, 'z');
  // One byte less than the 53 that three records need.
  std::string shortRecords = contentOf(sample(3, "")).substr(0, 2 + 17 * 3 - 1);
  std::string longTrailer = contentOf(sample(2, "abc"));
  // The count byte still says 3 trailer bytes, but 2 are left.
  longTrailer.pop_back();
  const struct {
    const char* name;
    std::string content;
    const char* reason;
  } cases[] = {
      {"six records", six, "the glyph block holds 6 glyph records (at most 5)"},
      {"records cut short", shortRecords, "the glyph records run past the glyph block"},
      {"trailer cut short", longTrailer, "the glyph trailer runs past the glyph block"},
      {"one byte", "\x05", "the glyph block is cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseGlyphBlock(c.content).error(), c.reason);
  }
}

}  // namespace
}  // namespace dolv
