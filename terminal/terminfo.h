// The terminal's description, read through the terminfo library
// (setupterm on the terminal, its string, number and boolean capabilities):
// what the frame writer sends, the strings of the terminal's keys, and the
// mode strings of full-screen mode. The only file that includes term.h,
// whose capability macros would otherwise leak into the rest.
#pragma once

#include <string>
#include <vector>

#include "terminal/frame_writer.h"
#include "terminal/key_table.h"

namespace dolv {

// Loads the description of terminal type `term`, set up on the terminal
// `fd` (or on none, -1). False when the library knows no such type.
bool loadDescription(const char* term, int fd);

// The mouse buttons of terminal type `term`: two where its description
// reports the mouse, except on the linux console.
int mouseButtonsOf(const char* term);

// A number capability of the loaded description, -1 when it lacks it.
int numberCapability(const char* name);

// The strings the terminal's keys send, with their codes.
std::vector<KeySequence> terminfoKeys();

// The loaded description as the frame writer uses it.
TerminalStrings terminalStrings();

// The strings of the loaded description that enter and leave full-screen
// mode; empty where it lacks one.
struct ModeStrings {
  bool canAddress = false;          // cup: the cursor can be placed
  bool autoMargins = false;         // am
  std::string enterScreen, leaveScreen;  // smcup, rmcup
  std::string keypadOn, keypadOff;       // smkx, rmkx
  std::string marginsOn, marginsOff;     // smam, rmam
  std::string beep;                      // bel
  std::string clearBelow;                // ed
};
ModeStrings modeStrings();

}  // namespace dolv
