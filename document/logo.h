// The logo content of block 2: runs of text, each written in its own
// attribute. The content starts with a NUL; every NUL is followed by the
// attribute byte of the run that its following bytes form. Parsing never reads
// past the content, and a NUL with no attribute behind it is reported instead
// of being read past.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dolv {

// Shown at the cursor when the logo does not begin with its colour setting.
inline constexpr char kLogoNoInitialColour[] = "Error in Logo screen--no initial color setting";

struct LogoRun {
  std::uint8_t attribute = 0;  // console layout: bits 0-3 foreground, 4-6 background, 7 blink
  std::string text;            // screen characters and control characters, as printed
};

enum class LogoProblem {
  None,
  NoInitialColour,  // the first byte is not a NUL (the viewer shows kLogoNoInitialColour)
  EndsInNul,        // the last byte is a NUL: a run without its attribute
};

struct Logo {
  LogoProblem problem = LogoProblem::None;
  std::vector<LogoRun> runs;  // at least one run when problem is None
};

// Splits non-empty logo content into runs. An empty content is no logo at all
// and is not passed here.
Logo parseLogo(std::string_view content);

// The first row (from 1: the line ends before it, plus one) with a byte of a
// run's text that starts no UTF-8 character; 0 when every run is valid UTF-8,
// as a logo of plain ASCII is. Only such a logo may be recorded as UTF-8.
int firstNonUtf8Row(const Logo& logo);

}  // namespace dolv
