#include "terminal/terminfo.h"

#include <term.h>

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/keys.h"

// term.h defines macros named after capabilities; none may leak below.
#undef lines
#undef columns
#undef newline

namespace dolv {

namespace {

// (char*)-1 is how terminfo marks a cancelled capability.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
bool usableString(const char* s) { return s && s != reinterpret_cast<const char*>(-1); }

// A string capability of the terminal as given, without its padding (the
// delays "$<5>" that old terminals needed are not sent as text); empty when
// the terminal lacks it.
std::string capabilityText(const char* s) {
  if (!usableString(s)) return {};
  return std::strstr(s, "$<") ? withoutPadding(s) : std::string(s);  // most strings hold no padding
}

// The loaded description, as term.h's names reach it. A standard capability
// is read through its term.h name (`cursor_address`, an element of the
// description's arrays, see terminfo_variables(3)), and the terminal's own
// (extended) strings are found among the description's names: the library's
// look-up by name (tigetstr) would first build its table of all capability
// names and then search it at every call.
const TERMTYPE& loadedEntry() { return *reinterpret_cast<const TERMTYPE*>(cur_term); }

// The extended string capabilities `names` of the loaded description, each
// null where it has none. Its extended names follow one another as booleans,
// numbers, strings, and its extended strings end its string array, in the
// same order.
template <std::size_t N>
std::array<const char*, N> extendedStrings(const std::array<std::string_view, N>& names) {
  std::array<const char*, N> found{};
  const TERMTYPE& t = loadedEntry();
  const int count = t.ext_Strings;
  const char* const* extNames = t.ext_Names + t.ext_Booleans + t.ext_Numbers;
  const char* const* values = t.Strings + (t.num_Strings - count);
  for (int i = 0; i < count; ++i) {
    for (std::size_t k = 0; k < N; ++k)
      if (!found[k] && names[k] == extNames[i]) found[k] = values[i];
  }
  return found;
}

// A boolean capability as term.h's names give it: absent or cancelled is false.
bool flag(int value) { return value > 0; }

}  // namespace

// The terminfo library's description of terminal type `term`, set up on the
// terminal `fd`, or on none (-1) before one is open: the library would only
// ask it for its size, which the viewer asks itself. Once per process: TERM
// does not change while the viewer runs. Asked for another type (as tests
// do), the library's last description is freed and the new one set up.
bool loadDescription(const char* term, int fd) {
  static std::string loaded;
  static bool known = false;
  if (!loaded.empty() && loaded == term) return known;
  if (cur_term) ::del_curterm(cur_term);
  int err = 0;
  // A type the library calls hardcopy or generic still gets a description
  // (err 1); it is refused below for what it lacks, as any other would be.
  known = ::setupterm(term, fd, &err) == 0 || (err == 1 && cur_term);
  loaded = term;
  return known;
}

// The mouse buttons of terminal type `term`: two where its description
// reports the mouse, except on the linux console.
int mouseButtonsOf(const char* term) {
  if (!term || !*term || std::strcmp(term, "linux") == 0 || std::strcmp(term, "dumb") == 0) return 0;
  return loadDescription(term, -1) && !capabilityText(key_mouse).empty() ? 2 : 0;
}

// The strings the terminal's keys send, with their codes, where its
// description has them: the standard key capabilities, then the modified
// arrows and paging keys that xterm-like descriptions add under their own
// (extended) names. Where two give the same bytes the later one counts.
std::vector<KeySequence> terminfoKeys() {
  const auto modified = extendedStrings<8>({"kLFT5", "kRIT5", "kNXT5", "kPRV5", "kHOM5", "kEND5", "kUP5", "kDN5"});
  const std::pair<const char*, int> keys[] = {
      {key_f1, extendedKeyCode(kScanF1)},
      {key_f2, extendedKeyCode(kScanF2)},
      {key_f3, extendedKeyCode(kScanF3)},
      {key_f4, extendedKeyCode(kScanF4)},
      {key_f5, extendedKeyCode(kScanF5)},
      {key_f6, extendedKeyCode(kScanF6)},
      {key_f7, extendedKeyCode(kScanF7)},
      {key_f8, extendedKeyCode(kScanF8)},
      {key_f9, extendedKeyCode(kScanF9)},
      {key_f10, extendedKeyCode(kScanF10)},
      {key_f11, extendedKeyCode(kScanF11)},
      {key_f12, extendedKeyCode(kScanF12)},
      {key_f49, extendedKeyCode(kScanAltF1)},  // Alt-F1 as xterm describes it
      {key_home, extendedKeyCode(kScanHome)},
      {key_end, extendedKeyCode(kScanEnd)},
      {key_ppage, extendedKeyCode(kScanPgUp)},
      {key_npage, extendedKeyCode(kScanPgDn)},
      {key_up, extendedKeyCode(kScanUp)},
      {key_down, extendedKeyCode(kScanDown)},
      {key_left, extendedKeyCode(kScanLeft)},
      {key_right, extendedKeyCode(kScanRight)},
      {key_ic, extendedKeyCode(kScanIns)},
      {key_dc, extendedKeyCode(kScanDel)},
      {key_btab, extendedKeyCode(kScanShiftTab)},
      {modified[0], extendedKeyCode(kScanCtrlLeft)},   // kLFT5
      {modified[1], extendedKeyCode(kScanCtrlRight)},  // kRIT5
      {modified[2], extendedKeyCode(kScanCtrlPgDn)},   // kNXT5
      {modified[3], extendedKeyCode(kScanCtrlPgUp)},   // kPRV5
      {modified[4], extendedKeyCode(kScanCtrlHome)},   // kHOM5
      {modified[5], extendedKeyCode(kScanCtrlEnd)},    // kEND5
      {modified[6], extendedKeyCode(kScanCtrlUp)},     // kUP5
      {modified[7], extendedKeyCode(kScanCtrlDown)},   // kDN5
      {key_enter, kEnterCode},
  };
  std::vector<KeySequence> found;
  found.reserve(std::size(keys));
  for (const auto& [value, code] : keys) {
    std::string bytes = capabilityText(value);
    if (!bytes.empty()) found.push_back({std::move(bytes), code});
  }
  return found;
}

// The terminal's description as the frame writer uses it.
TerminalStrings terminalStrings() {
  TerminalStrings s;
  const std::pair<const char*, std::string TerminalStrings::*> strings[] = {
      {clear_screen, &TerminalStrings::clearScreen},
      {clr_eol, &TerminalStrings::clearToEnd},
      {exit_attribute_mode, &TerminalStrings::attributesOff},
      {enter_bold_mode, &TerminalStrings::bold},
      {enter_blink_mode, &TerminalStrings::blink},
      {enter_reverse_mode, &TerminalStrings::reverse},
      {cursor_invisible, &TerminalStrings::cursorHidden},
      {cursor_normal, &TerminalStrings::cursorShown},
      {carriage_return, &TerminalStrings::carriageReturn},
      {scroll_forward, &TerminalStrings::newline},
      {scroll_reverse, &TerminalStrings::reverseIndex},
      {cursor_address, &TerminalStrings::cursorAddress},
      {change_scroll_region, &TerminalStrings::scrollRegion},
      {parm_index, &TerminalStrings::scrollForward},
      {parm_rindex, &TerminalStrings::scrollReverse},
      {parm_right_cursor, &TerminalStrings::cursorRight},
      {erase_chars, &TerminalStrings::eraseCharacters},
      {set_a_foreground, &TerminalStrings::foreground},
      {set_a_background, &TerminalStrings::background},
  };
  for (const auto& [value, field] : strings) {
    std::string text = capabilityText(value);
    if (!text.empty() || (s.*field).empty()) s.*field = std::move(text);  // cr and ind keep their defaults
  }
  // term.h's numbers are shorts: a count of colours above 32767 reads as
  // 32767, and only whether there are 8 or 16 counts.
  const int colours = max_colors;
  s.colours = colours > 0 ? colours : 0;
  s.backgroundErase = flag(back_color_erase);
  s.autoMargins = flag(auto_right_margin);
  s.eatNewline = flag(eat_newline_glitch);
  const std::string home = capabilityText(cursor_home), toEnd = capabilityText(clr_eos);
  if (s.clearScreen.empty() && !home.empty() && !toEnd.empty()) s.clearScreen = home + toEnd;
  // A terminal that wraps as soon as the last column is written has its
  // auto margins turned off while the viewer shows its screen, where it can.
  if (s.autoMargins && !s.eatNewline && !capabilityText(exit_am_mode).empty() && !capabilityText(enter_am_mode).empty())
    s.autoMargins = false;
  return s;
}

// A number capability, -1 when the terminal lacks it.
int numberCapability(const char* name) {
  const int n = ::tigetnum(const_cast<char*>(name));
  return n < 0 ? -1 : n;
}

ModeStrings modeStrings() {
  ModeStrings m;
  m.canAddress = !capabilityText(cursor_address).empty();
  m.autoMargins = flag(auto_right_margin);
  m.enterScreen = capabilityText(enter_ca_mode);
  m.leaveScreen = capabilityText(exit_ca_mode);
  m.keypadOn = capabilityText(keypad_xmit);
  m.keypadOff = capabilityText(keypad_local);
  m.marginsOn = capabilityText(enter_am_mode);
  m.marginsOff = capabilityText(exit_am_mode);
  m.beep = capabilityText(bell);
  m.clearBelow = capabilityText(clr_eos);
  return m;
}

}  // namespace dolv
