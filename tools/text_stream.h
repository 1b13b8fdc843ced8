// dolv-attach's one pass over a text kept as written: each piece goes to the
// output as it is read while, in threads of their own, the same piece is
// hashed (SHA-256), surveyed (lines, limits, charset), indexed (the line
// ends, into an unnamed temporary file) and measured (display columns). The
// index follows the text (see document/block_layout.h), so no line count is
// needed before the text is written and the text passes once; memory stays
// two pieces and a few buffers whatever the size.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "document/block_writer.h"
#include "platform/result.h"
#include "tools/host_files.h"
#include "tools/text_scan.h"

namespace dolv {

struct StreamedText {
  DocumentRecord record;
  std::int64_t firstInvalidLine = 0;
};

// Fills the buffer with the next bytes of the text; 0 at its end.
using NextPiece = std::function<Result<std::size_t>(char* buffer, std::size_t size)>;

// Appends the second form's block, the text that `next` gives and its index
// to `out`. The charset is `charset`, or when none is given the one the text
// looks like (CharsetSurvey); the record keeps `tabWidth` and the logo's
// charset. Fails with "line N: ..." past the format's limits; `name` begins
// every reason.
Result<StreamedText> streamText(AtomicOutput& out, const NextPiece& next, std::optional<Charset> charset, int tabWidth,
                                Charset logoCharset, const std::string& name);

}  // namespace dolv
