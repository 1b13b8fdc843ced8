// A test viewer: the document library without the screen. It reads its own
// identity fields and attached blocks the way dolv does, so the dolv-attach
// tests can check patching and round trips before (and apart from) the real
// viewer. Without arguments it writes the document text to standard output;
// with --info it describes what it found.
#include <cstdio>
#include <string>

#include "document/container.h"
#include "document/document_testing.h"
#include "document/glyph_block.h"
#include "document/logo.h"
#include "document/markers.h"
#include "tools/host_files.h"

int main(int argc, char** argv) {
  using namespace dolv;
  const std::string self = "/proc/self/exe";
  Document doc;
  auto file = openHostFile(self);
  if (!file.ok()) {
    std::fprintf(stderr, "dolv-probe: %s\n", file.error().c_str());
    return 1;
  }
  auto blocks = readAttached(std::move(*file), doc);
  if (!blocks.ok()) {
    std::fprintf(stderr, "dolv-probe: %s: %s\n", argv[0], blocks.error().c_str());
    return 1;
  }
  if (argc > 1 && std::string(argv[1]) == "--info") {
    IdentityMarkers m = readIdentityMarkers();
    auto glyphs = parseGlyphBlock(blocks->glyphBlock);
    std::printf("name=[%s]\ntitle=[%s]\ndate=[%s]\noptions=[%s]\n", m.name.c_str(), m.title.c_str(),
                m.date.c_str(), m.defaultOptions.c_str());
    std::printf("lines=%d longest=%d terminator=%zu\n", doc.lineCount, doc.longestLine, doc.terminator.size());
    std::printf("charset=%d tabs=%d bytes=%lld hash=%d\n", static_cast<int>(doc.charset), doc.tabWidth,
                static_cast<long long>(doc.textBytes), doc.hasTextHash ? 1 : 0);
    std::printf("glyphs=%zu trailer=%zu\n", glyphs.ok() ? glyphs->records.size() : 0,
                glyphs.ok() ? glyphs->trailer.size() : 0);
    if (!blocks->logo.empty()) {
      Logo logo = parseLogo(blocks->logo);
      std::printf("logo runs=%zu problem=%d\n", logo.runs.size(), static_cast<int>(logo.problem));
      std::string text;
      for (const LogoRun& run : logo.runs)
        for (char c : run.text) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
          text += static_cast<unsigned char>(c) < 0x20 ? std::string(escaped) : std::string(1, c);
        }
      std::printf("logo charset=%d text=[%s]\n", static_cast<int>(blocks->logoCharset), text.c_str());
    }
    for (int i = 1; i <= doc.lineCount && i <= 3; ++i)
      std::printf("line %d=[%s]\n", i, readStretch(doc, lineStart(doc, i), lineLength(doc, i)).c_str());
    if (doc.lineCount > 0) {
      int last = doc.lineCount;
      std::printf("last=[%s]\n", readStretch(doc, lineStart(doc, last), lineLength(doc, last)).c_str());
    }
    return 0;
  }
  auto written = writeDocumentText(
      doc, [](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size(); });
  if (!written.ok()) {
    std::fprintf(stderr, "dolv-probe: %s\n", written.error().c_str());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
