#include "document/block_writer.h"

#include <algorithm>

#include "document/block_layout.h"
#include "document/document.h"

namespace dolv {
namespace {

std::string withLength(std::string content) {
  std::string block;
  layout::putI32(block, static_cast<std::int32_t>(content.size() + layout::kLengthFieldBytes));
  return block + content;
}

}  // namespace

Result<TextIndex> indexText(std::string_view text) {
  TextIndex index;
  std::size_t firstLf = text.find('\n');
  index.terminator = firstLf != std::string_view::npos && firstLf > 0 && text[firstLf - 1] == '\r' ? "\r\n" : "\n";
  const std::int64_t L = static_cast<std::int64_t>(index.terminator.size());
  index.offsets.push_back(static_cast<std::int32_t>(1 - L));

  std::size_t lineFrom = 0;
  int line = 0;
  auto addLine = [&](std::size_t terminatorAt) -> Result<void> {
    ++line;
    if (line > kMaxLines)
      return fail("line " + std::to_string(line) + ": more than " + std::to_string(kMaxLines) + " lines");
    std::size_t bytes = terminatorAt - lineFrom;
    if (bytes > static_cast<std::size_t>(kMaxLineBytes))
      return fail("line " + std::to_string(line) + ": " + std::to_string(bytes) + " bytes long (at most " +
                  std::to_string(kMaxLineBytes) + ")");
    index.longestLine = std::max(index.longestLine, static_cast<std::int32_t>(bytes));
    index.offsets.push_back(static_cast<std::int32_t>(terminatorAt + 1));
    lineFrom = terminatorAt + L;
    return {};
  };
  for (std::size_t at = text.find(index.terminator); at != std::string_view::npos;
       at = text.find(index.terminator, lineFrom)) {
    if (auto added = addLine(at); !added.ok()) return fail(added.error());
  }
  if (lineFrom < text.size()) {
    if (auto added = addLine(text.size()); !added.ok()) return fail(added.error());
  }
  index.lineCount = static_cast<std::int16_t>(line);
  return index;
}

std::string encodeGlyphBlock(const GlyphBlock& glyphs) {
  if (glyphs.records.empty() && glyphs.trailer.empty()) return withLength({});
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

std::string encodeDocumentBlock(const TextIndex& index) {
  std::string content;
  layout::putI16(content, index.lineCount);
  layout::putI32(content, index.longestLine);
  std::string field = index.terminator;
  field.resize(layout::kTerminatorFieldBytes, ' ');
  content += field;
  for (auto e : index.offsets) layout::putI32(content, e);
  return withLength(content);
}

}  // namespace dolv
