#include "text/visible_text.h"

#include <algorithm>
#include <cstdint>

#include "text/cp437.h"
#include "text/decode.h"
#include "text/unicode.h"

namespace dolv {
namespace {

// cat -v: "^" and the character 64 above a control, "^?" for DEL, "M-" and
// the form of the low seven bits for a byte of 128 and above.
void appendCaretForm(std::string& out, unsigned char b) {
  if (b >= 128) {
    out += "M-";
    b = static_cast<unsigned char>(b - 128);
  }
  if (b < 32) {
    out += '^';
    out += static_cast<char>(b + 64);
  } else if (b == 127) {
    out += "^?";
  } else {
    out += static_cast<char>(b);
  }
}

// The length of a well-formed UTF-8 character at the start of `bytes` that
// is no control (U+00A0 and up, shortest form), or 0.
std::size_t printableUtf8Length(std::string_view bytes) {
  std::size_t length = 0;
  bool complete = true;
  std::uint32_t c = decodeUtf8(bytes, &length, &complete);
  if (!complete || c == 0xFFFD || c < 0xA0) return 0;
  // An overlong form (C0 9B for ESC) decodes to a smaller value than its length allows.
  const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  return c >= least ? length : 0;
}

}  // namespace

namespace text {

std::string escapedForm(const CharRead& read) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = read.valid ? "<U+" : "<";
  const int digits = !read.valid ? 2 : read.character > 0xFFFFF ? 6 : read.character > 0xFFFF ? 5 : 4;
  for (int i = digits - 1; i >= 0; --i) out += kHex[(read.character >> (4 * i)) & 0xF];
  out += '>';
  return out;
}

char32_t controlGlyph(char32_t control) { return cp437ToUnicode(static_cast<std::uint8_t>(control)); }

}  // namespace text

void VisibleText::append(std::string_view piece, std::string& out) {
  if (!held_.empty()) {
    // The cut character's bytes and the new piece's first ones, read as one.
    const std::size_t more = std::min<std::size_t>(piece.size(), 4 - held_.size());
    const std::string joined = held_ + std::string(piece.substr(0, more));
    const std::size_t fromHeld = held_.size();
    std::size_t length = 0;
    bool complete = true;
    decodeUtf8(joined, &length, &complete);
    if (!complete) {
      held_ = joined;
      return;
    }
    held_.clear();
    if (length > fromHeld) {
      appendCharacters(std::string_view(joined).substr(0, length), out);
      piece.remove_prefix(length - fromHeld);
    } else {
      appendCharacters(std::string_view(joined).substr(0, fromHeld), out);
    }
  }
  std::size_t from = 0;  // the first byte not yet written
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const auto b = static_cast<unsigned char>(piece[i]);
    if (b != '\n' && b != '\r' && !pendingCr_) continue;
    appendCharacters(piece.substr(from, i - from), out);
    from = i + 1;
    if (pendingCr_) {
      pendingCr_ = false;
      if (b == '\n') {
        out += "\r\n";
        continue;
      }
      out += crLineEnd_ ? "\n" : "^M";
    }
    if (b == '\n') {
      out += '\n';
    } else if (b == '\r') {
      pendingCr_ = true;
    } else {
      from = i;
    }
  }
  std::string_view rest = piece.substr(from);
  if (charset_ == Charset::Utf8) {
    // A character cut by the piece's end waits for the rest of its bytes.
    for (std::size_t back = 1; back <= 3 && back <= rest.size(); ++back) {
      std::size_t length = 0;
      bool complete = true;
      decodeUtf8(rest.substr(rest.size() - back), &length, &complete);
      if (!complete) {
        held_ = rest.substr(rest.size() - back);
        rest.remove_suffix(back);
        break;
      }
    }
  }
  appendCharacters(rest, out);
}

void VisibleText::appendCharacters(std::string_view bytes, std::string& out) {
  while (!bytes.empty()) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    if (b < 0x80 || charset_ == Charset::Cp437) {
      if (b >= 128 && utf8_) {
        appendGlyph(out, b, true);
      } else {
        appendCaretForm(out, b);
      }
      bytes.remove_prefix(1);
      continue;
    }
    const text::CharRead read = text::readChar(charset_, bytes);
    bytes.remove_prefix(static_cast<std::size_t>(read.length));
    if (!read.valid || text::displayWidth(read.character) < 0 || !utf8_) {
      out += text::escapedForm(read);
    } else {
      appendUtf8(out, read.character);
    }
  }
}

void VisibleText::finish(std::string& out) {
  if (!held_.empty()) {
    appendCharacters(held_, out);
    held_.clear();
  }
  if (!pendingCr_) return;
  pendingCr_ = false;
  out += crLineEnd_ ? "\n" : "^M";
}

std::string visibleName(std::string_view bytes, bool utf8) {
  std::string out;
  while (!bytes.empty()) {
    const std::size_t length = utf8 ? printableUtf8Length(bytes) : 0;
    if (length > 0) {
      out.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
      continue;
    }
    appendCaretForm(out, static_cast<unsigned char>(bytes[0]));
    bytes.remove_prefix(1);
  }
  return out;
}

}  // namespace dolv
