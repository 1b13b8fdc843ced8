// Terminal input to the key strings of the PC keyboard, without ncurses.
//
// The terminal backend matches the bytes the terminal sends against the key
// table (terminal/key_table.h), whose sequences each carry a private code, so
// what it hands over is a character or a code. KeyDecoder turns those items
// into key strings: an extended key as NUL and its PC scan code, Backspace as 8, Enter as 13, typed characters outside
// ASCII as their UTF-8 bytes. ESC needs care, because a loose Esc ends
// the viewer: ESC alone is Esc; ESC and a letter or digit is that Alt key;
// ESC and a key is that key's Alt form; ESC [ or ESC O and an unknown
// sequence is swallowed whole, and so is a string the terminal sends that is
// no key (OSC, DCS, APC or PM, such as a late colour reply), up to its BEL
// or ST. ByteSource matches bytes already read against the same table, so
// the rules can be tested and fuzzed on bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "terminal/key_table.h"
#include "terminal/mouse_report.h"
#include "text/decode.h"

namespace dolv {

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
// The longest terminal string swallowed (the bytes between its introducer
// and its end): one that runs on is given up there, so an end that never
// comes cannot eat the keys typed after it.
inline constexpr int kStringLimit = 4096;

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
  DecodedInput decodeAfterEscape(InputItem item, InputSource& source);
  DecodedInput swallowSequence(char introducer, InputSource& source);
  DecodedInput swallowString(std::uint32_t introducer, InputSource& source);
  DecodedInput swallowStringBody(InputSource& source);

  std::optional<InputItem> pending_;
};

// The scan code of the Alt form of an extended key (itself when it has none).
int altScanCode(int scan);
// The key string of a wheel report ("" for other reports): a notch up is the
// Up key, a notch down the Down key.
std::string wheelKey(const MouseReport& report);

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

}  // namespace dolv
