// The combined option string: the stored default options, the option lines
// of the init file, the DOLV environment variable and the command line, in
// that order, so that a later option wins. This is also where the init file
// is chosen (/I, /-I, /INUL:, the ZQ variable), found along the search path
// (the current directory, the program's directory, then PATH) and read.
// The "Reading ..." and "... could not be found" lines go to the console
// only when standard output is a terminal and no /Q was given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/setup.h"

namespace dolv {

inline constexpr std::string_view kDefaultInitFile = "DOLV.INI";
inline constexpr std::string_view kInitFileVariable = "ZQ";
inline constexpr std::string_view kReadingPrefix = "Reading ";
inline constexpr std::string_view kReadingSuffix = "...";
inline constexpr std::string_view kInitFilePrefix = "Init file ";
inline constexpr std::string_view kNotFoundSuffix = " could not be found.  Skipping.";
inline constexpr std::string_view kUnreadableSuffix = " could not be read.  Skipping.";

// The command tail in its two forms: as typed (the arguments joined by single
// blanks, an argument holding a blank put back in quotes) and normalised
// (leading blanks skipped, a-z upper-cased, cut at a carriage return or NUL).
struct CommandTail {
  std::string typed;
  std::string normalised;
};
CommandTail commandTail(System& system);
// The typed form without its outer blanks when it agrees with the normalised
// one, else the normalised form.
std::string chooseCommandLine(const CommandTail& tail);

struct CombinedOptions {
  std::string text;
  std::size_t defaultLength = 0;  // how much of `text` the stored default options make up
};
// Builds the combined option string; a "/?" or "/HELP" in the stored options
// or on the command line makes it "/?" alone, before anything else is read.
CombinedOptions buildCombinedOptionString(ConfigContext& context);

// The first of the current directory, the program's directory and the PATH
// entries that holds a readable file `name` (a bare name), under that name or
// that name in lower case, as a host path; empty when none does.
std::string findAlongSearchPath(ConfigContext& context, std::string_view name);

}  // namespace dolv
