// Terminal input to the key strings of the PC keyboard, without ncurses.
//
// The terminal backend matches the bytes the terminal sends against the
// sequences of keySequences() and the terminfo keys of terminfoKeys(), each
// with a private code that carries its result, so what it hands over is a
// character or a code. KeyDecoder turns those items into key strings: an extended key as NUL and
// its PC scan code, Backspace as 8, Enter as 13, typed characters outside
// ASCII as their code page 437 byte. ESC needs care, because a loose Esc ends
// the viewer: ESC alone is Esc; ESC and a letter or digit is that Alt key;
// ESC and a key is that key's Alt form; ESC [ or ESC O and an unknown
// sequence is swallowed whole. ByteSource matches bytes already read against
// the same table, so the rules can be tested and fuzzed on bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "terminal/mouse_report.h"

namespace dolv {

// Private key codes (above every code a terminal library uses for itself).
inline constexpr int kExtendedKeyBase = 0x2000;  // + scan code: NUL and the scan code
inline constexpr int kPlainKeyBase = 0x2100;     // + character: a one-character key
inline constexpr int kMouseSgrCode = 0x2200;     // "ESC [ <": an SGR mouse report follows
inline constexpr int kMouseX10Code = 0x2201;     // "ESC [ M": three X10 report bytes follow
inline constexpr int kBackspaceCode = kPlainKeyBase + kKeyBackspace;
inline constexpr int kEnterCode = kPlainKeyBase + kKeyEnter;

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

struct TerminfoKey {
  const char* capability;
  int code;
};
// The terminfo key capabilities of $TERM worth registering, with their codes.
std::span<const TerminfoKey> terminfoKeys();

struct InputItem {
  enum class Kind { None, Char, Code };
  Kind kind = Kind::None;
  std::uint32_t value = 0;  // a Unicode character or a key code
  bool operator==(const InputItem&) const = default;
};

// What the decoder reads from. next() waits up to `timeoutMs` (0: only what
// is already there) and returns None when nothing came; with `rawByte` it
// returns one undecoded byte as a Char (X10 mouse reports are not UTF-8).
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual InputItem next(int timeoutMs, bool rawByte) = 0;
};

struct DecodedInput {
  enum class Kind {
    Nothing,    // nothing arrived in time
    Key,        // `key` holds a key string
    Mouse,      // `mouse` holds a report
    FocusLost,  // the terminal lost focus: held buttons are released
    Dropped,    // input that is no key (an unknown sequence, a key with no PC form)
  };
  Kind kind = Kind::Nothing;
  std::string key;
  MouseReport mouse;
};

// How long the rest of a sequence may take once its start has arrived.
inline constexpr int kSequenceTimeoutMs = 50;

class KeyDecoder {
 public:
  // Reads one item (waiting up to `timeoutMs`) and decodes it, reading more
  // items where a sequence needs them.
  DecodedInput next(InputSource& source, int timeoutMs);
  // True when an item read ahead waits to be decoded.
  bool hasPending() const { return pending_.has_value(); }
  void clear() { pending_.reset(); }

 private:
  InputItem read(InputSource& source, int timeoutMs, bool rawByte = false);
  DecodedInput decodeChar(std::uint32_t c);
  DecodedInput decodeCode(int code, InputSource& source);
  DecodedInput decodeEscape(InputSource& source);
  DecodedInput swallowSequence(char introducer, InputSource& source);

  std::optional<InputItem> pending_;
};

// The scan code of the Alt form of an extended key (itself when it has none).
int altScanCode(int scan);
// The key string of a wheel report ("" for other reports): a notch up is the
// Up key, a notch down the Down key.
std::string wheelKey(const MouseReport& report);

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
    int code = 0;                 // the longest sequence at the start, 0: none
    std::size_t length = 0;
    bool longerPossible = false;  // the bytes are the start of a longer sequence
  };
  Match match(std::string_view bytes) const;

 private:
  using Entry = KeyEntry;
  std::vector<std::string> owned_;    // the terminal's strings keySequences() lacks
  std::vector<Entry> merged_;         // those and keySequences(), when there are any
  std::span<const Entry> entries_;    // sorted by bytes, each once: keySequences() or merged_
  std::size_t longest_ = 0;
};

// The table of keySequences() alone.
const KeyTable& fixedKeyTable();

// One UTF-8 character at the start of `bytes`: its value and length, or
// U+FFFD and 1 for an invalid byte. `complete` is false when the bytes end in
// the middle of a character that may still come.
std::uint32_t decodeUtf8(std::string_view bytes, std::size_t* length, bool* complete);

// Raw bytes as a terminal hands them over: the longest sequence of the table
// at an ESC becomes its code, other bytes are decoded as UTF-8 (an invalid
// byte becomes U+FFFD).
class ByteSource : public InputSource {
 public:
  explicit ByteSource(std::string_view bytes, const KeyTable& table = fixedKeyTable())
      : bytes_(bytes), table_(table) {}
  InputItem next(int timeoutMs, bool rawByte) override;
  bool empty() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
  const KeyTable& table_;
};

// Fuzz entry: decodes every input in `bytes`.
std::vector<DecodedInput> decodeKeyBytes(std::string_view bytes);

}  // namespace dolv
