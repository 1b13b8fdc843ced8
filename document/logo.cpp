/*
 * Cuts logo content at its NULs into text runs with their attributes, and separately finds the
 * first row of those runs that is not UTF-8.
 */
#include "document/logo.h"

#include "document/block_layout.h"
#include "text/decode.h"

namespace dolv {

Logo parseLogo(std::string_view content) {
  Logo logo;
  if (content.empty() || static_cast<std::uint8_t>(content[0]) != layout::kLogoRunMark) {
    logo.problem = LogoProblem::NoInitialColour;
    return logo;
  }
  if (static_cast<std::uint8_t>(content.back()) == layout::kLogoRunMark) {
    logo.problem = LogoProblem::EndsInNul;
    return logo;
  }
  // Here every NUL, the last one included, has a byte behind it.
  std::size_t at = 0;
  while (at < content.size()) {
    LogoRun run;
    run.attribute = static_cast<std::uint8_t>(content[at + 1]);
    std::size_t textFrom = at + 2;
    // The search starts behind the attribute byte, so an attribute of 0 is not taken for the start
    // of another run.
    std::size_t next = content.find(static_cast<char>(layout::kLogoRunMark), textFrom);
    if (next == std::string_view::npos) next = content.size();
    run.text.assign(content.substr(textFrom, next - textFrom));
    logo.runs.push_back(std::move(run));
    at = next;
  }
  return logo;
}

int firstNonUtf8Row(const Logo& logo) {
  int row = 1;
  // Each run is decoded by itself, so a character split across two runs counts as invalid, while
  // the row number carries on from run to run.
  for (const LogoRun& run : logo.runs) {
    std::string_view text = run.text;
    while (!text.empty()) {
      const text::CharRead read = text::readChar(Charset::Utf8, text);
      if (!read.valid) return row;
      if (read.character == '\n') ++row;
      text.remove_prefix(static_cast<std::size_t>(read.length));
    }
  }
  return 0;
}

}  // namespace dolv
