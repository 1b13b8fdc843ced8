#include "app/document_run.h"

#include "document/container.h"

namespace dolv {

Result<void> openDocument(Viewer& v, AttachedContent& content) {
  Result<AttachedBlocks> blocks = openAttached(v.fs, v.system, v.document);
  if (!blocks) return fail(v.system.ownProgramPath() + ": " + blocks.error());
  content.logo = std::move(blocks->logo);
  content.glyphBlock = std::move(blocks->glyphBlock);
  return {};
}

int writeDocumentText(Viewer& v) {
  Result<void> written =
      writeDocumentText(v.document, [&](std::string_view piece) { v.system.writeStdout(piece); });
  if (!written) {
    v.system.writeStderr("dolv: " + v.document.programPath + ": " + written.error() + "\n");
    return 1;
  }
  return 0;
}

}  // namespace dolv
