// A text as dolv-attach prepares it, and a logo file as it reads one. The
// first byte picks the piece size and the tab width; the rest is the text.
// Checked: the survey finds the same in pieces as in one; the converted text
// holds no line-end byte but its terminators, and exactly the lines the
// survey counted, which is what the document block's size is made from; a
// logo that is written is one the viewer accepts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/block_writer.h"
#include "document/logo.h"
#include "tools/text_conversion.h"
#include "tools/text_formats.h"

namespace {

dolv::TextSurvey survey(std::string_view text, std::size_t piece) {
  dolv::TextSurvey s;
  for (std::size_t at = 0; at < text.size(); at += piece) s.add(text.substr(at, piece));
  s.finish();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 7;
  const int tabWidth = data[0] / 7 % 9;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const dolv::TextSurvey whole = survey(text, text.size() + 1), cut = survey(text, piece);
  if (whole.utf8() != cut.utf8() || whole.lines() != cut.lines() || whole.tabs() != cut.tabs() ||
      whole.lineEndsNeedWork() != cut.lineEndsNeedWork())
    std::abort();

  const std::string terminator = whole.mostUsedEnd();
  dolv::TextConverter converter(whole.utf8(), tabWidth, terminator);
  std::string out;
  for (std::size_t at = 0; at < text.size(); at += piece) converter.convert(text.substr(at, piece), out);
  converter.finish(out);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if (c != '\r' && c != '\n') continue;
    const bool inTerminator = terminator == "\r\n"
                                  ? (c == '\r' ? i + 1 < out.size() && out[i + 1] == '\n' : i > 0 && out[i - 1] == '\r')
                                  : c == terminator[0];
    if (!inTerminator) std::abort();
  }
  dolv::LineIndexer indexer(terminator);
  if (indexer.add(out)) {
    auto index = indexer.finish(whole.lines() > indexer.lines());
    if (index && index->lineCount != whole.lines()) std::abort();
  }

  if (auto logo = dolv::parseLogoText(text); logo && dolv::parseLogo(*logo).problem != dolv::LogoProblem::None)
    std::abort();
  return 0;
}
