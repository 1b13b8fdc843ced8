// The writing side of the attached blocks (see block_layout.h): the line
// index of a text and the byte images of the three blocks, as dolv-attach
// appends them. Everything the viewer refuses to show is refused here first,
// with the line number, so an attached program always opens.
//
// dolv-attach writes the second form of the document block (LineEnds and
// encodeRecordHeader); the first form's writer (LineIndexer and
// encodeDocumentBlock) makes the first version's programs for the tests that
// check they are still read as before.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "document/glyph_block.h"
#include "platform/result.h"
#include "text/charset.h"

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

// The second form's record of a text (see block_layout.h).
struct DocumentRecord {
  std::int32_t lineCount = 0;
  std::int32_t longestLine = 0;  // display columns
  std::uint32_t textBytes = 0;
  Charset charset = Charset::Utf8;
  int tabWidth = 8;
  bool hasHash = false;
  std::array<std::uint8_t, 32> hash{};
  Charset logoCharset = Charset::Cp437;  // UTF-8 only for a logo whose runs are (firstNonUtf8Row)
};

// The line ends of a text that arrives in pieces, each as it is: LF, CR LF,
// or CR alone (a CR that the next byte, maybe of the next piece, does not
// follow with LF). `end` is called with each index entry E[k], k >= 1, in
// order (see block_layout.h); finish() ends a last line without a line end.
// The count is not limited here: the caller stops where it likes.
class LineEnds {
 public:
  template <typename End>
  void add(std::string_view piece, End&& end) {
    const char* const data = piece.data();
    const std::size_t n = piece.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (!pendingCr_) {
        // Eight bytes at a time past those above CR (no line end among them).
        while (i + 8 <= n) {
          std::uint64_t w;
          std::memcpy(&w, data + i, 8);
          if (((w - 0x0E0E0E0E0E0E0E0Eull) & ~w & 0x8080808080808080ull) != 0) break;
          i += 8;
        }
        while (i < n && static_cast<unsigned char>(data[i]) > '\r') ++i;
        if (i >= n) break;
      }
      const char c = data[i];
      if (c != '\n' && c != '\r' && !pendingCr_) continue;
      if (pendingCr_) {
        pendingCr_ = false;
        if (c == '\n') {
          end(entry(position_ + i + 1, true));
          continue;
        }
        end(entry(position_ + i, false));  // the CR alone, just before this byte
      }
      if (c == '\n') {
        end(entry(position_ + i + 1, false));
      } else if (c == '\r') {
        pendingCr_ = true;
      }
    }
    position_ += piece.size();
  }
  template <typename End>
  void finish(End&& end) {
    if (pendingCr_) {
      pendingCr_ = false;
      end(entry(position_, false));
    }
    if (lineFrom_ < position_) end(entry(position_ + 1, false));
  }
  std::int64_t lines() const { return lines_; }
  std::uint64_t bytes() const { return position_; }

 private:
  std::uint32_t entry(std::uint64_t past, bool twoBytes) {
    ++lines_;
    lineFrom_ = past;
    return static_cast<std::uint32_t>(past) | (twoBytes ? 0x8000'0000u : 0);
  }
  std::uint64_t position_ = 0;  // text bytes added
  std::uint64_t lineFrom_ = 0;  // where the open line starts
  std::int64_t lines_ = 0;
  bool pendingCr_ = false;
};

// The second form's block: its 60 bytes, which the text and then the index
// of record.lineCount + 1 entries follow.
std::string encodeRecordHeader(const DocumentRecord& record);
// All that follows the logo block for a text held in memory: the block, the
// text and its index (made by LineEnds), as dolv-attach writes them for a
// text streamed.
// `at` is the file offset where the block starts (the index is aligned on it).
std::string recordProgramTail(std::string_view text, DocumentRecord record, std::uint64_t at);

// Blocks 1 to 3, each with its length field. An empty GlyphBlock and an empty
// logo give empty blocks of length 4.
std::string encodeGlyphBlock(const GlyphBlock& glyphs);
std::string encodeLogoBlock(std::string_view logo);
std::string encodeDocumentBlock(const TextIndex& index);

}  // namespace dolv
