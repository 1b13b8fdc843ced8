// The byte sequences that terminals send for keys, and the table that
// matches them. The fixed xterm, rxvt and linux sequences are made when the
// program is compiled; a terminal's own terminfo strings are merged in at
// start, and the fixed meaning wins where both give the same bytes. Each
// sequence carries a private code that says which key it is.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace dolv {

// Private key codes (above every code a terminal library uses for itself).
inline constexpr int kExtendedKeyBase = 0x2000;  // + scan code: NUL and the scan code
inline constexpr int kPlainKeyBase = 0x2100;     // + character: a one-character key
inline constexpr int kMouseSgrCode = 0x2200;     // "ESC [ <": an SGR mouse report follows
inline constexpr int kMouseX10Code = 0x2201;     // "ESC [ M": three X10 report bytes follow
inline constexpr int kBackspaceCode = kPlainKeyBase + kKeyBackspace;
inline constexpr int kEnterCode = kPlainKeyBase + kKeyEnter;
// The code of the key that sends NUL and scan code `scan`.
constexpr int extendedKeyCode(int scan) { return kExtendedKeyBase + scan; }

// A sequence the terminal sends and its code.
struct KeySequence {
  std::string bytes;
  int code = 0;
};

// A sequence of a key table: its bytes live in the table's own storage.
struct KeyEntry {
  std::string_view bytes;
  int code = 0;
};

// The fixed xterm, rxvt and linux sequences, the xterm modifier forms and the
// two mouse report prefixes, sorted by bytes, each once. Made when the
// program is compiled; they win over terminfo's keys.
std::span<const KeyEntry> keySequences();

// The sequences a terminal's keys send, each with its code: keySequences()
// and the terminal's own strings, where keySequences() wins when both give
// the same bytes. Without strings of its own the table is keySequences()
// itself; otherwise the few new strings are merged into a copy of its
// entries (the bytes stay where they are).
class KeyTable {
 public:
  explicit KeyTable(const std::vector<KeySequence>& terminfo = {});
  KeyTable(const KeyTable&) = delete;  // entries may point into the table itself
  KeyTable& operator=(const KeyTable&) = delete;
  struct Match {
    int code = 0;  // the longest sequence at the start, 0: none
    std::size_t length = 0;
    bool longerPossible = false;  // the bytes are the start of a longer sequence
  };
  Match match(std::string_view bytes) const;

 private:
  using Entry = KeyEntry;
  std::vector<std::string> owned_;  // the terminal's strings keySequences() lacks
  std::vector<Entry> merged_;       // those and keySequences(), when there are any
  std::span<const Entry> entries_;  // sorted by bytes, each once: keySequences() or merged_
  std::size_t longest_ = 0;
};

// The table of keySequences() alone.
const KeyTable& fixedKeyTable();

}  // namespace dolv
