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
  std::string terminator;  // "\r\n", "\n" or "\r"
  std::int16_t lineCount = 0;
  std::int32_t longestLine = 0;
  std::vector<std::int32_t> offsets;  // E[0] to E[n]
};

// The index of a text that arrives in pieces, so a text of any size is
// indexed in a few KB. The terminator is the one given, or, when none is
// given, the one that indexText finds. A last line without a terminator
// counts as a line whose terminator lies just past the end of the text, so it
// shows whole and the text stays byte for byte as it was. Fails with "line N:
// reason" for more than 16000 lines or a line of 6000 bytes or more; after a
// failure further pieces are ignored and finish() gives the same reason.
class LineIndexer {
 public:
  explicit LineIndexer(std::string terminator = {});
  Result<void> add(std::string_view piece);
  // Ends the last line; `lineOpen` ends it even when it holds no bytes (a
  // converted text whose last line was all dropped characters).
  Result<TextIndex> finish(bool lineOpen = false);
  // The lines ended so far.
  int lines() const { return line_; }

 private:
  Result<void> endLine(std::uint64_t terminatorAt);
  void choose(std::string terminator);

  TextIndex index_;
  std::string failure_;
  std::uint64_t position_ = 0;  // text bytes added so far
  std::uint64_t lineFrom_ = 0;  // where the open line starts
  int line_ = 0;
  bool lastWasCr_ = false;  // the last byte added was a CR
};

// The index of a whole text: CR LF when the first LF follows a CR, else LF.
Result<TextIndex> indexText(std::string_view text);

// Blocks 1 to 3, each with its length field. An empty GlyphBlock and an empty
// logo give empty blocks of length 4.
std::string encodeGlyphBlock(const GlyphBlock& glyphs);
std::string encodeLogoBlock(std::string_view logo);
std::string encodeDocumentBlock(const TextIndex& index);

}  // namespace dolv
