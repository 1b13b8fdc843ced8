// Micro-benchmarks of the viewer's hot paths on the fakes, each at 1000, 4000
// and 16000 lines, so the table shows how the cost grows with the document:
// reading the document block and index, a search to a word near the end
// (exact and ignoring case), one redraw of the console model, and copying
// the whole document through writeLines. The document is word-like text of
// about 54 bytes a line with CR LF, like bench/gen_doc.py's, attached behind
// a small MZ image as dolv-attach lays it out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/block_writer.h"
#include "document/container.h"
#include "ops/copy.h"
#include "ops/search.h"
#include "ops/viewer.h"
#include "platform/fake_file_system.h"
#include "platform/fake_system.h"
#include "platform/fake_terminal.h"
#include "screen/render.h"

namespace {

constexpr const char* kProgramPath = "/usr/local/bin/notes";
constexpr const char* kWord = "Quizzaphyx";  // the generated text never holds a q, x or z

// Word-like lines of 0 to 79 bytes from a fixed generator; `word` sits on the
// line as far into the document as line 15900 is into 15992 lines.
std::string documentText(int lines) {
  static const char* const kSyllables[] = {"ba", "ce", "di", "fo", "gu", "ha", "le", "mi", "no", "pu",
                                           "ra", "se", "ti", "vo", "wu", "bra", "che", "dri", "sto", "tha"};
  std::uint64_t state = 20261222;
  auto next = [&](std::uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % bound;
  };
  const int wordLine = static_cast<int>(std::int64_t{lines} * 15900 / 15992);
  std::string text;
  for (int line = 1; line <= lines; ++line) {
    std::string row = line == wordLine ? std::string("See ") + kWord + " here" : "";
    if (line == wordLine || next(13) != 0) {
      const std::size_t target = 35 + next(45);
      while (row.size() < target) {
        std::string word;
        for (std::uint64_t s = 1 + next(3); s > 0; --s) word += kSyllables[next(20)];
        if (row.size() + 1 + word.size() > target) break;
        row += (row.empty() ? "" : " ") + word;
      }
    }
    text += row + "\r\n";
  }
  return text;
}

std::string programImage(const std::string& text) {
  std::string image(1024, 'x');  // an MZ header with a load module of 1024 bytes
  image[0] = 'M', image[1] = 'Z', image[2] = 0, image[3] = 0, image[4] = 2, image[5] = 0;
  auto index = dolv::indexText(text);
  if (!index.ok()) throw std::runtime_error(index.error());
  return image + dolv::encodeGlyphBlock({}) + dolv::encodeLogoBlock("") + dolv::encodeDocumentBlock(*index) + text;
}

// A viewer over the fakes with the document of `lines` lines attached.
struct Bench {
  dolv::FakeSystem system;
  dolv::FakeTerminal terminal{system};
  dolv::FakeFileSystem fs;
  dolv::Viewer viewer{terminal, fs, system};
  std::size_t textBytes = 0;

  explicit Bench(int lines) {
    std::string text = documentText(lines);
    textBytes = text.size();
    fs.addFile(kProgramPath, programImage(text));
    system.programPath = kProgramPath;
    if (!dolv::openAttached(fs, system, viewer.document).ok()) throw std::runtime_error("document not accepted");
    dolv::ColourTable& t = viewer.settings.colours;
    const int values[6][2] = {{7, 0}, {7, 0}, {15, 1}, {15, 7}, {14, 3}, {12, 7}};
    for (int k = 1; k <= 5; ++k) t.entry[k] = {values[k][0], values[k][1], dolv::makeAttribute(values[k][0], values[k][1])};
    viewer.run.messageField = "\\" + std::string(78, ' ') + "\\";
    viewer.run.keyHintLine = "== Press F1 for Help, PgDn, PgUp, Esc to Quit ==================================";
    viewer.run.statusTemplate = "==\\                                          \\ Line #####:##### Col ####:####===";
    viewer.view.rulerTemplate = dolv::buildRulerTemplate();
    (void)viewer.console.enterFullScreen();
  }
};

void BM_ReadIndex(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    dolv::Document doc;
    auto file = b.fs.openRead(kProgramPath);
    auto blocks = dolv::readAttached(std::move(*file), doc);
    benchmark::DoNotOptimize(doc.lineIndex.data());
    if (!blocks.ok()) state.SkipWithError(blocks.error().c_str());
  }
  state.SetComplexityN(state.range(0));
}

void searchBench(benchmark::State& state, bool ignoreCase) {
  Bench b(static_cast<int>(state.range(0)));
  // Ignoring case, the text as typed: the search folds it by the document's pairs.
  const std::string text = ignoreCase ? "qUIZZAPHYX" : kWord;
  for (auto _ : state) {
    b.viewer.search = {};
    b.viewer.view.topLine = 1;
    dolv::searchDocument(b.viewer, text, 1, ignoreCase ? -1 : 0);
    if (b.viewer.search.foundLine == 0) state.SkipWithError("word not found");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * b.viewer.search.foundPosition);
  state.SetComplexityN(state.range(0));
}
void BM_SearchDocument(benchmark::State& state) { searchBench(state, false); }
void BM_SearchDocumentIgnoringCase(benchmark::State& state) { searchBench(state, true); }

void BM_RedrawScreen(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  Bench b(lines);
  dolv::Viewer& v = b.viewer;
  int top = 1;
  for (auto _ : state) {
    v.view.topLine = static_cast<std::int16_t>(top);
    top = top + 37 > lines ? 1 : top + 37;  // a new text window every time
    dolv::RenderInputs in{v.document, v.view, v.marks, v.search, v.run, v.settings.colours,
                          v.settings.documentTitle, v.settings.documentDate};
    dolv::redrawScreen(v.console, in);
  }
  state.SetComplexityN(lines);
}

void BM_WriteLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  Bench b(lines);
  for (auto _ : state) {
    dolv::writeLines(b.viewer, 1, lines, "/bench.out", 'O');
    if (b.terminal.beeps != 0) state.SkipWithError("the copy failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.textBytes));
  state.SetComplexityN(lines);
}

}  // namespace

BENCHMARK(BM_ReadIndex)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity();
BENCHMARK(BM_SearchDocument)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity();
BENCHMARK(BM_SearchDocumentIgnoringCase)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity();
BENCHMARK(BM_RedrawScreen)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity();
BENCHMARK(BM_WriteLines)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity();

BENCHMARK_MAIN();
