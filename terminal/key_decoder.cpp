#include "terminal/key_decoder.h"

#include <algorithm>
#include <cstring>

#include "text/cp437.h"
#include "text/unicode.h"

namespace dolv {

namespace {

// What the Backspace key of most terminals sends.
constexpr int kDelByte = 127;

// The string follows the keyboard rows, with zeros for the keys between them, so a letter's index
// is its distance from Q: 'a' is at 14 and gives kScanAltQ + 14. memchr is given the length
// because a string search would stop at the first zero.
int altLetter(std::uint32_t c) {
  static const char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c < 'a' || c > 'z') return -1;
  const char* p = static_cast<const char*>(std::memchr(kRows, static_cast<int>(c), sizeof kRows - 1));
  return p ? kScanAltQ + static_cast<int>(p - kRows) : -1;
}

// Alt with a character that is neither a letter nor a digit (enhanced PC keyboard).
int altPunctuation(std::uint32_t c) {
  // Takes characters as well as plain key codes with their base removed, which is why both
  // Backspace bytes and both line-end bytes appear. Returns -1 for anything else.
  switch (c) {
    case '-':
      return kScanAltMinus;
    case '=':
      return kScanAltEquals;
    case ']':
      return kScanAltRightBracket;
    case ';':
      return kScanAltSemicolon;
    case '\'':
      return kScanAltQuote;
    case '`':
      return kScanAltBackquote;
    case '\\':
      return kScanAltBackslash;
    case ',':
      return kScanAltComma;
    case '.':
      return kScanAltPeriod;
    case '/':
      return kScanAltSlash;
    case kKeyBackspace:
    case kDelByte:
      return kScanAltBackspace;
    case kKeyTab:
      return kScanAltTab;
    case '\n':
    case kKeyEnter:
      return kScanAltEnter;
  }
  return -1;
}

DecodedInput key(std::string s) {
  DecodedInput d;
  d.kind = DecodedInput::Kind::Key;
  d.key = std::move(s);
  return d;
}

DecodedInput extended(int scan) { return key(extendedKey(scan)); }

DecodedInput of(DecodedInput::Kind kind) {
  DecodedInput d;
  d.kind = kind;
  return d;
}

DecodedInput mouse(const std::optional<MouseReport>& report) {
  // A report that cannot be parsed becomes Dropped: its bytes are already used up and must not
  // turn into keys.
  if (!report) return of(DecodedInput::Kind::Dropped);
  DecodedInput d = of(DecodedInput::Kind::Mouse);
  d.mouse = *report;
  return d;
}

// The ends of a terminal string: BEL, and ST as its one-character C1 form.
constexpr std::uint32_t kBell = 0x07;
constexpr std::uint32_t kStringTerminator = 0x9C;

// The C1 introducers of the terminal strings (DCS, OSC, PM, APC), as a
// terminal in UTF-8 sends them.
bool isC1StringIntroducer(std::uint32_t c) { return c == 0x90 || c == 0x9D || c == 0x9E || c == 0x9F; }

// Both ranges are half open. Callers subtract the base after this check, which leaves a scan code
// of 0 to 255 or an ASCII value of 0 to 127.
bool isExtendedCode(int code) { return code >= kExtendedKeyBase && code < kExtendedKeyBase + 256; }
bool isPlainCode(int code) { return code >= kPlainKeyBase && code < kPlainKeyBase + 128; }

}  // namespace

int altScanCode(int scan) {
  // Relies on F1 to F10 being consecutive in both sets: the third key, F3, maps to kScanAltF1 + 2.
  // Keys without an entry here come back unchanged, so Alt with them acts as the plain key.
  if (scan >= kScanF1 && scan <= kScanF10) return scan - kScanF1 + kScanAltF1;
  switch (scan) {
    case kScanF11:
      return kScanAltF11;
    case kScanF12:
      return kScanAltF12;
    case kScanHome:
      return kScanAltHome;
    case kScanUp:
      return kScanAltUp;
    case kScanPgUp:
      return kScanAltPgUp;
    case kScanLeft:
      return kScanAltLeft;
    case kScanRight:
      return kScanAltRight;
    case kScanEnd:
      return kScanAltEnd;
    case kScanDown:
      return kScanAltDown;
    case kScanPgDn:
      return kScanAltPgDn;
    case kScanIns:
      return kScanAltIns;
    case kScanDel:
      return kScanAltDel;
  }
  return scan;
}

// Returns an empty string for a report that is not a wheel movement.
std::string wheelKey(const MouseReport& r) {
  if (r.kind == MouseReport::Kind::WheelUp) return extendedKey(kScanUp);
  if (r.kind == MouseReport::Kind::WheelDown) return extendedKey(kScanDown);
  return {};
}

InputItem KeyDecoder::read(InputSource& source, int timeoutMs, bool rawByte) {
  if (pending_) {
    // Copied out before the reset, which destroys the stored item. A parked item is returned at
    // once, whatever the timeout or rawByte.
    InputItem item = *pending_;
    pending_.reset();
    return item;
  }
  return source.next(timeoutMs, rawByte);
}

DecodedInput KeyDecoder::next(InputSource& source, int timeoutMs) {
  InputItem item = read(source, timeoutMs);
  switch (item.kind) {
    case InputItem::Kind::None: return of(DecodedInput::Kind::Nothing);
    case InputItem::Kind::Char:
      if (item.value == kKeyEsc) return decodeEscape(source);
      if (isC1StringIntroducer(item.value)) return swallowStringBody(source);
      return decodeChar(item.value);
    case InputItem::Kind::Code: return decodeCode(static_cast<int>(item.value), source);
  }
  return of(DecodedInput::Kind::Dropped);
}

DecodedInput KeyDecoder::decodeChar(std::uint32_t c) {
  if (c == '\n' || c == kKeyEnter) return key(std::string(1, kKeyEnter));
  if (c == kDelByte) return key(std::string(1, kKeyBackspace));
  if (c == 0) return of(DecodedInput::Kind::Dropped);  // NUL alone would read as an extended key
  if (c < 128) return key(std::string(1, static_cast<char>(c)));
  // A typed character is its UTF-8 bytes, whatever it is (a letter such as
  // the í of xterm's Alt-m included: Alt keys come as ESC and the key); what
  // the terminal could not show (C1 controls) and bytes that were no UTF-8
  // (read as U+FFFD) are no key.
  if (c == 0xFFFD || text::displayWidth(c) < 0) return of(DecodedInput::Kind::Dropped);
  std::string utf8;
  appendUtf8(utf8, c);
  return key(std::move(utf8));
}

DecodedInput KeyDecoder::decodeCode(int code, InputSource& source) {
  if (isExtendedCode(code)) return extended(code - kExtendedKeyBase);
  if (isPlainCode(code)) return decodeChar(static_cast<std::uint32_t>(code - kPlainKeyBase));
  if (code == kMouseSgrCode) {
    std::string body;
    // An SGR report has variable length and ends in M or m, as in "0;10;5M". The limit of 24 keeps
    // a broken report from swallowing input without end.
    while (body.size() < 24) {
      InputItem item = read(source, kSequenceTimeoutMs);
      if (item.kind != InputItem::Kind::Char || item.value < 0x20 || item.value > 0x7E) {
        // The item that broke off the report belongs to the next input, so it is kept.
        if (item.kind != InputItem::Kind::None) pending_ = item;
        break;
      }
      body += static_cast<char>(item.value);
      if (item.value == 'M' || item.value == 'm') return mouse(parseSgrReport(body));
    }
    return of(DecodedInput::Kind::Dropped);
  }
  if (code == kMouseX10Code) {
    std::string bytes;
    for (int i = 0; i < 3; ++i) {
      // Read raw because an X10 byte may be above 127, and decoding it as UTF-8 would change its
      // value or join it with its neighbour.
      InputItem item = read(source, kSequenceTimeoutMs, true);
      if (item.kind != InputItem::Kind::Char) return of(DecodedInput::Kind::Dropped);
      bytes += static_cast<char>(item.value & 0xFF);
    }
    return mouse(parseX10Report(bytes));
  }
  return of(DecodedInput::Kind::Dropped);  // a key with no PC equivalent
}

DecodedInput KeyDecoder::decodeEscape(InputSource& source) {
  // The terminal has already waited the escape delay for the rest of a
  // sequence, so whatever belongs to this ESC is there now.
  return decodeAfterEscape(read(source, 0), source);
}

// What an ESC and the item after it are.
DecodedInput KeyDecoder::decodeAfterEscape(InputItem item, InputSource& source) {
  switch (item.kind) {
    case InputItem::Kind::None: return key("\x1b");
    case InputItem::Kind::Code: {
      int code = static_cast<int>(item.value);
      if (isExtendedCode(code)) return extended(altScanCode(code - kExtendedKeyBase));
      if (isPlainCode(code)) {
        int scan = altPunctuation(static_cast<std::uint32_t>(code - kPlainKeyBase));
        return scan < 0 ? of(DecodedInput::Kind::Dropped) : extended(scan);
      }
      return decodeCode(code, source);
    }
    case InputItem::Kind::Char: break;
  }
  std::uint32_t c = item.value;
  if (c == kKeyEsc) {
    pending_ = item;
    return key("\x1b");
  }
  if (c == '[' || c == 'O') return swallowSequence(static_cast<char>(c), source);
  if (c == ']' || c == 'P' || c == '_' || c == '^') return swallowString(c, source);
  int scan = altLetter(c);
  if (scan < 0 && c >= '1' && c <= '9') scan = kScanAlt1 + static_cast<int>(c - '1');
  if (scan < 0 && c == '0') scan = kScanAlt0;
  if (scan < 0) scan = altPunctuation(c);
  if (scan < 0) return of(DecodedInput::Kind::Dropped);
  return extended(scan);
}

// Reads an unknown sequence to its end, so that its tail does not come out as typed keys. In ESC [
// 1 ; 9 z the bytes below 0x40 are parameters and z ends it.
DecodedInput KeyDecoder::swallowSequence(char introducer, InputSource& source) {
  std::string params;
  for (int n = 0; n < 64; ++n) {
    InputItem item = read(source, kSequenceTimeoutMs);
    if (item.kind == InputItem::Kind::None) {
      // ESC O with nothing after it was Alt-O; a bare ESC [ is no key.
      if (introducer == 'O' && params.empty()) return extended(kScanAltO);
      return of(DecodedInput::Kind::Dropped);
    }
    if (item.kind != InputItem::Kind::Char || item.value < 0x20 || item.value > 0x7E) {
      pending_ = item;
      return of(DecodedInput::Kind::Dropped);
    }
    if (item.value >= 0x40) {
      // ESC [ O without parameters is the terminal's report that its window lost the focus.
      if (introducer == '[' && params.empty() && item.value == 'O') return of(DecodedInput::Kind::FocusLost);
      return of(DecodedInput::Kind::Dropped);
    }
    params += static_cast<char>(item.value);
  }
  return of(DecodedInput::Kind::Dropped);
}

// ESC ], ESC P, ESC _ and ESC ^ begin a string the terminal sends, whose
// first byte comes with them. Alone, ESC ] is Alt-] and ESC P Alt-P (the
// keys send nothing after them; a DCS begins at once, so ESC P waits for
// nothing), ESC _ and ESC ^ nothing.
DecodedInput KeyDecoder::swallowString(std::uint32_t introducer, InputSource& source) {
  InputItem item = read(source, introducer == 'P' ? 0 : kSequenceTimeoutMs);
  if (item.kind != InputItem::Kind::Char || item.value < 0x20 || item.value == kDelByte) {
    if (item.kind != InputItem::Kind::None) pending_ = item;
    if (introducer == ']') return extended(kScanAltRightBracket);
    if (introducer == 'P') return extended(kScanAltP);
    return of(DecodedInput::Kind::Dropped);
  }
  pending_ = item;
  return swallowStringBody(source);
}

// The rest of a terminal string, up to its BEL or ST (ESC \ or its C1
// form). Another ESC ends it too and begins what follows; so does a key of
// the table, which an ESC begins. A string cut short or too long is dropped
// as far as it came.
DecodedInput KeyDecoder::swallowStringBody(InputSource& source) {
  for (int n = 0; n < kStringLimit; ++n) {
    InputItem item = read(source, kSequenceTimeoutMs);
    if (item.kind == InputItem::Kind::None) break;
    if (item.kind == InputItem::Kind::Code) return decodeCode(static_cast<int>(item.value), source);
    if (item.value == kBell || item.value == kStringTerminator) break;
    if (item.value == kKeyEsc) {
      InputItem next = read(source, 0);
      if (next.kind == InputItem::Kind::None || (next.kind == InputItem::Kind::Char && next.value == '\\')) break;
      if (next.kind == InputItem::Kind::Char && next.value == kKeyEsc) {
        pending_ = next;  // the first ESC ended the string, the second begins what follows
        break;
      }
      return decodeAfterEscape(next, source);
    }
  }
  return of(DecodedInput::Kind::Dropped);
}

// The timeout is ignored, because the bytes are all there from the start. An empty source returns
// the item as constructed.
InputItem ByteSource::next(int, bool rawByte) {
  InputItem item;
  if (bytes_.empty()) return item;
  auto b = static_cast<unsigned char>(bytes_[0]);
  item.kind = InputItem::Kind::Char;
  if (rawByte) {
    item.value = b;
    bytes_.remove_prefix(1);
    return item;
  }
  if (b == 0x1b) {
    KeyTable::Match m = table_.match(bytes_);
    // A code of 0 means no known sequence starts here; the ESC then goes out below as an ordinary
    // character.
    if (m.code) {
      item.kind = InputItem::Kind::Code;
      item.value = static_cast<std::uint32_t>(m.code);
      bytes_.remove_prefix(m.length);
      return item;
    }
  }
  std::size_t length = 1;
  bool complete = true;
  item.value = decodeUtf8(bytes_, &length, &complete);
  bytes_.remove_prefix(length);
  return item;
}

}  // namespace dolv
