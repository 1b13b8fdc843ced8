/*
 * Loads the attached blocks for a run and streams the document text to standard output.
 * openDocument must succeed first, because writeDocumentText works from the v.document it fills.
 * One VisibleText serves the whole visible output, so its state carries over from piece to piece.
 */
#include "app/document_run.h"

#include <optional>
#include <string>

#include "document/container.h"
#include "text/visible_text.h"

namespace dolv {

Result<void> openDocument(Viewer& v, AttachedContent& content) {
  Result<AttachedBlocks> blocks = openAttached(v.fs, v.system, v.document);
  if (!blocks) return fail(visibleName(v.system.ownProgramPath(), v.terminal.unicodeGlyphs()) + ": " + blocks.error());
  content.logo = std::move(blocks->logo);
  content.logoCharset = blocks->logoCharset;
  content.glyphBlock = std::move(blocks->glyphBlock);
  return {};
}

int writeDocumentText(Viewer& v, bool visible) {
  std::optional<VisibleText> shown;
  // Where line ends differ, a CR alone is one of them.
  const bool crLineEnd = v.document.terminator == "\r" || v.document.terminator.empty();
  if (visible) shown.emplace(v.terminal.unicodeGlyphs(), crLineEnd, v.document.charset);
  Result<void> output;  // the first failed write ends the output
  std::string converted;
  Result<void> read = writeDocumentText(v.document, [&](std::string_view piece) {
    if (shown) {
      converted.clear();
      shown->append(piece, converted);
      // The view now points into converted, so it must be written before the next piece clears
      // that buffer.
      piece = converted;
    }
    output = v.system.writeStdout(piece);
    return output.ok();
  });
  // Text the converter still holds after the last piece comes out here, unless reading or writing
  // has failed.
  if (read && output && shown) {
    converted.clear();
    shown->finish(converted);
    if (!converted.empty()) output = v.system.writeStdout(converted);
  }
  if (!read) {
    v.system.writeStderr("dolv: " + visibleName(v.document.programPath, v.terminal.unicodeGlyphs()) + ": " +
                         read.error() + "\n");
    return 1;
  }
  // With kOutputClosed this is skipped and the status stays 0.
  if (!output && output.error() != kOutputClosed) {
    v.system.writeStderr("dolv: " + output.error() + "\n");
    return 1;
  }
  return 0;
}

}  // namespace dolv
