#include "document/block_writer.h"

#include <algorithm>
#include <cstring>

#include "document/block_layout.h"
#include "document/document.h"
#include "document/record_check.h"

namespace dolv {
namespace {

std::string withLength(const std::string& content) {
  std::string block;
  layout::putI32(block, static_cast<std::int32_t>(content.size() + layout::kLengthFieldBytes));
  return block + content;
}

}  // namespace

LineIndexer::LineIndexer(std::string terminator) {
  if (!terminator.empty()) choose(std::move(terminator));
}

void LineIndexer::choose(std::string terminator) {
  index_.terminator = std::move(terminator);
  // E[0] acts as the end of a line before the first, so line k has E[k] - E[k-1] - L bytes for
  // every k. For "one" and CR LF, E[0] is -1 and E[1] is 4, giving 4 + 1 - 2 = 3. The size is made
  // signed first because an unsigned subtraction would wrap.
  index_.offsets.assign(1, static_cast<std::int32_t>(1 - static_cast<std::int64_t>(index_.terminator.size())));
}

Result<void> LineIndexer::endLine(std::uint64_t terminatorAt) {
  ++line_;
  if (line_ > kFirstVersionMaxLines)
    return fail("line " + std::to_string(line_) + ": more than " + std::to_string(kFirstVersionMaxLines) + " lines");
  const std::uint64_t bytes = terminatorAt - lineFrom_;
  if (bytes > static_cast<std::uint64_t>(kMaxLineBytes))
    return fail("line " + std::to_string(line_) + ": " + std::to_string(bytes) + " bytes long (at most " +
                std::to_string(kMaxLineBytes) + ")");
  // Lines of at most 5999 bytes, at most 16000 of them: every offset fits.
  index_.longestLine = std::max(index_.longestLine, static_cast<std::int32_t>(bytes));
  index_.offsets.push_back(static_cast<std::int32_t>(terminatorAt + 1));
  lineFrom_ = terminatorAt + index_.terminator.size();
  return {};
}

Result<void> LineIndexer::add(std::string_view piece) {
  if (!failure_.empty()) return fail(failure_);
  const std::uint64_t base = position_;
  auto at = [&](std::size_t i) { return base + i; };
  std::size_t from = 0;
  while (from < piece.size()) {
    // A text's line ends are found by their last byte: LF, or CR for CR-only
    // texts; before the first LF the terminator is not known yet.
    const char last = index_.terminator.empty() ? '\n' : index_.terminator.back();
    const void* hit = std::memchr(piece.data() + from, last, piece.size() - from);
    if (!hit) break;
    const std::size_t i = static_cast<std::size_t>(static_cast<const char*>(hit) - piece.data());
    from = i + 1;
    // When LF is the first byte of a piece, its CR can only be the last byte of the piece before.
    const bool crBefore = i > 0 ? piece[i - 1] == '\r' : lastWasCr_;
    if (index_.terminator.empty()) choose(crBefore ? "\r\n" : "\n");
    // In a CR LF text a lone LF is content: "a", CR LF, "b", LF, "c", CR LF has two lines, the
    // second 3 bytes long.
    if (index_.terminator.size() == 2 && !crBefore) continue;
    if (auto ended = endLine(at(i) + 1 - index_.terminator.size()); !ended) {
      failure_ = ended.error();
      return ended;
    }
  }
  // An empty piece has no last byte to read and must not forget a CR seen earlier.
  if (!piece.empty()) lastWasCr_ = piece.back() == '\r';
  position_ += piece.size();
  return {};
}

Result<TextIndex> LineIndexer::finish(bool lineOpen) {
  if (!failure_.empty()) return fail(failure_);
  if (index_.terminator.empty()) choose("\n");
  if (lineFrom_ < position_ || lineOpen) {
    if (auto ended = endLine(position_); !ended) return fail(ended.error());
  }
  index_.lineCount = static_cast<std::int16_t>(line_);
  return index_;
}

Result<TextIndex> indexText(std::string_view text) {
  LineIndexer indexer;
  if (auto added = indexer.add(text); !added) return fail(added.error());
  return indexer.finish();
}

std::string encodeGlyphBlock(const GlyphBlock& glyphs) {
  if (glyphs.records.empty() && glyphs.trailer.empty()) return withLength({});
  // Without records and trailer even the two count bytes are left out, so the length is 4 and not
  // 6.
  std::string content;
  content.push_back(static_cast<char>(glyphs.trailer.size()));
  content.push_back(static_cast<char>(glyphs.records.size()));
  for (const auto& record : glyphs.records) {
    content.push_back(static_cast<char>(record.code));
    for (auto row : record.rows) content.push_back(static_cast<char>(row));
  }
  return withLength(content + glyphs.trailer);
}

std::string encodeLogoBlock(std::string_view logo) { return withLength(std::string(logo)); }

std::string encodeRecordHeader(const DocumentRecord& record) {
  std::string head;
  layout::putI32(head, layout::kRecordHeaderBytes);
  layout::putI16(head, static_cast<std::int16_t>(layout::kSecondFormMark));
  layout::putI16(head, static_cast<std::int16_t>(layout::kSecondForm));
  layout::putI32(head, record.lineCount);
  layout::putI32(head, record.longestLine);
  layout::putU32(head, record.textBytes);
  head.push_back(static_cast<char>(record.charset));
  head.push_back(static_cast<char>(record.tabWidth));
  head.push_back(static_cast<char>(record.hasHash ? layout::kRecordHasHash : 0));
  head.push_back(static_cast<char>(record.logoCharset));
  if (record.hasHash) {
    head.append(reinterpret_cast<const char*>(record.hash.data()), record.hash.size());
  } else {
    head.append(layout::kHashBytes, '\0');
  }
  layout::putU32(head, recordCheck(head.data()));
  return head;
}

std::string recordProgramTail(std::string_view text, DocumentRecord record, std::uint64_t at) {
  std::string entries;
  layout::putU32(entries, 0);
  LineEnds ends;
  auto put = [&](std::uint32_t e) { layout::putU32(entries, e); };
  ends.add(text, put);
  ends.finish(put);
  record.lineCount = static_cast<std::int32_t>(ends.lines());
  record.textBytes = static_cast<std::uint32_t>(text.size());
  const std::uint64_t end = at + layout::kRecordHeaderBytes + text.size();
  return encodeRecordHeader(record) + std::string(text) + std::string((4 - end % 4) % 4, '\0') + entries;
}

std::string encodeDocumentBlock(const TextIndex& index) {
  std::string content;
  layout::putI16(content, index.lineCount);
  layout::putI32(content, index.longestLine);
  std::string field = index.terminator;
  // A one-byte terminator is filled up with a blank, which keeps the offsets at a fixed place. Two
  // lines give 12 + 3 * 4 = 24 bytes.
  field.resize(layout::kTerminatorFieldBytes, ' ');
  content += field;
  for (auto e : index.offsets) layout::putI32(content, e);
  return withLength(content);
}

}  // namespace dolv
