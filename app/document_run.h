// Opening the attached document for a run: the program file, its block
// chain and the document block, all checked before anything is shown, and
// the pager path that writes the text out unchanged.
#pragma once

#include <string>

#include "ops/viewer.h"
#include "platform/result.h"
#include "text/charset.h"

namespace dolv {

struct AttachedContent {
  std::string logo;                      // the logo block's content; empty when there is none
  Charset logoCharset = Charset::Cp437;  // how its bytes are read: code page 437 or UTF-8
  std::string glyphBlock;                // the glyph block as stored
};

// Opens the program file and reads its blocks into viewer.document. The
// reason of a failure begins with the program's path.
Result<void> openDocument(Viewer& viewer, AttachedContent& content);

// Writes the document text to standard output, unchanged, or with `visible`
// in the visible form of VisibleText (a terminal that shows no full screen).
// Returns the exit status: 1 after a failed write, which gets one line on
// standard error; a reader that has gone ends the output quietly, status 0.
int writeDocumentText(Viewer& viewer, bool visible);

}  // namespace dolv
