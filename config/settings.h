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
