// A whole program file read through the fake file system: image end, block
// chain, glyph and logo blocks, document block and index. An accepted file
// must then be readable everywhere the viewer reads it (every line, the text
// window at every top line, stretches across the end) without a read outside
// the file, since the rest of the viewer trusts what was accepted.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/container.h"
#include "document/document.h"
#include "document/document_testing.h"
#include "platform/fake_file_system.h"
#include "platform/fake_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dolv::FakeFileSystem fs;
  dolv::FakeSystem system;
  system.programPath = "/usr/local/bin/notes";
  fs.addFile(system.programPath, std::string(reinterpret_cast<const char*>(data), size));
  dolv::Document doc;
  auto blocks = dolv::openAttached(fs, system, doc);
  if (!blocks.ok()) {
    if (blocks.error().empty()) std::abort();
    return 0;
  }
  if (doc.lineCount < 0 || doc.lineCount > dolv::kMaxLines || blocks->imageEnd > size) std::abort();
  if (doc.textStart < 0 || static_cast<std::uint64_t>(doc.textStart) > size) std::abort();

  std::int64_t total = 0;
  for (int line = 1; line <= doc.lineCount; ++line) {
    std::int32_t length = dolv::lineLength(doc, line);
    if (length < 0) std::abort();
    total += length;
    // Every redraw fetches a window at its top line and cuts the lines below
    // it; do the same for a spread of top lines, the first and the last.
    if (line == 1 || line == doc.lineCount || line % 97 == 0) {
      std::int64_t start = dolv::lineStart(doc, line);
      dolv::fetchTextWindow(doc, start);
      for (int t = line; t <= doc.lineCount && t < line + 50; ++t) {
        std::int32_t len = dolv::lineLength(doc, t);
        std::int64_t r = std::max<std::int64_t>(1, dolv::lineStart(doc, t) - doc.windowStart + 1);
        std::string_view cut = dolv::cutLine(doc, r, len);
        if (cut.size() > static_cast<std::size_t>(len)) std::abort();
      }
      std::string stretch = dolv::readStretch(doc, start, dolv::kWindowBytes);
      if (stretch.size() > static_cast<std::size_t>(dolv::kWindowBytes)) std::abort();
    }
  }
  (void)total;
  std::string out;
  auto written = dolv::writeDocumentText(doc, [&](std::string_view piece) {
    out.append(piece);
    return true;
  });
  if (written.ok() && static_cast<std::int64_t>(out.size()) != dolv::documentLength(doc)) std::abort();
  std::string buffer(100, 'x');
  (void)dolv::readIntoBuffer(doc, static_cast<std::int64_t>(size) - 50, buffer);
  return 0;
}
