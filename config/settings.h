// The settings record: every value a user can change with an option, filled
// with its defaults and then by the options of the combined option string
// (stored defaults, init file, DOLV variable, command line; the later token
// wins). Read-only once configuration set-up has returned.
#pragma once

#include <cstdint>
#include <string>

#include "screen/view_state.h"

namespace dolv {

struct Settings {
  std::string documentTitle;
  std::string documentDate = "Y";
  std::int32_t startLine = 1;
  bool attachedDocument = false;
  bool monochrome = false;
  bool ownColours = false;  // NO_COLOR and no colour option: the terminal's own colours
  bool dosAccess = true;
  bool debug = false;
  // /FIT (the default): the screen is the terminal's window, every column and
  // row of it; /-FIT: the first version's 80 columns by 25, 43 or 50 rows.
  bool fitWindow = true;
  bool largestMode = false;  // /EGA or /VGA: the first screen in the largest mode
  bool wrapLines = false;    // /LWRAP: the first screen in the wrap view
  std::string printerPort = "LPT1:";
  std::string narrowInit;                       // /INITT=
  std::string wideInit;                         // /INITW=
  std::string partialTrailer = std::string(1, '\x0c');  // /AFTERP=
  std::string fullTrailer = std::string(1, '\x0c');     // /AFTERF=
  std::string fileSpec;
  std::string listFileName;
  bool colourOptionApplied = false;  // a /COLOR= token was applied
  ColourTable colours;
};

}  // namespace dolv
