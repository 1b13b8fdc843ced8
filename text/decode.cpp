#include "text/decode.h"

#include "text/cp437.h"

namespace dolv::text {
namespace {

// The length of the UTF-8 form at the start of `bytes` and its value; 0 when
// the first byte starts no valid form, -1 when the bytes end inside one that
// is valid so far.
int utf8Form(std::string_view bytes, char32_t* value) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b < 0x80) {
    *value = b;
    return 1;
  }
  int n;
  char32_t c;
  char32_t least;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, c = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, c = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, c = b & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < n; ++i) {
    if (static_cast<std::size_t>(i) >= bytes.size()) return -1;
    const auto cont = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    if ((cont & 0xC0) != 0x80) return 0;
    c = (c << 6) | (cont & 0x3F);
    // An overlong form, a surrogate or a code above U+10FFFF is known wrong
    // at the second byte; a cut one that is valid so far may still come.
    if (i == 1) {
      const char32_t low = c << (6 * (n - 2));
      const char32_t high = low | ((char32_t{1} << (6 * (n - 2))) - 1);
      if (high < least || low > 0x10FFFF || (low >= 0xD800 && high <= 0xDFFF)) return 0;
    }
  }
  *value = c;
  return n;
}

}  // namespace

Utf8Lead utf8Lead(unsigned char b) {
  Utf8Lead lead{-1, 0x80, 0xBF};
  if (b >= 0xC2 && b <= 0xDF) {
    lead.continuations = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    lead.continuations = 2;
    if (b == 0xE0) lead.low = 0xA0;   // no overlong forms
    if (b == 0xED) lead.high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    lead.continuations = 3;
    if (b == 0xF0) lead.low = 0x90;
    if (b == 0xF4) lead.high = 0x8F;  // nothing past U+10FFFF
  }
  return lead;
}

CharRead readChar(Charset charset, std::string_view bytes) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b < 0x80) return {b, 1, true};
  switch (charset) {
    case Charset::Utf8: {
      char32_t c = 0;
      const int n = utf8Form(bytes, &c);
      if (n <= 0) return {b, 1, false};
      return {c, n, true};
    }
    case Charset::Cp1252: {
      const char32_t c = cp1252ToUnicode(b);
      return {c == 0 ? b : c, 1, c != 0};
    }
    case Charset::Latin1:
      return {b, 1, true};
    case Charset::Cp437:
      break;
  }
  return {cp437ToUnicode(b), 1, true};
}

bool appendInCharset(Charset charset, char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return true;
  }
  switch (charset) {
    case Charset::Utf8:
      if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
      appendUtf8(out, c);
      return true;
    case Charset::Latin1:
      if (c > 0xFF) return false;
      out += static_cast<char>(c);
      return true;
    case Charset::Cp1252:
      if (c >= 0xA0 && c <= 0xFF) {
        out += static_cast<char>(c);
        return true;
      }
      for (int b = 0x80; b < 0xA0; ++b) {
        if (cp1252ToUnicode(static_cast<unsigned char>(b)) == c) {
          out += static_cast<char>(b);
          return true;
        }
      }
      return false;
    case Charset::Cp437:
      break;
  }
  // The symbols of codes 1 to 31 and 127 map back to those codes, as the
  // screen shows them.
  const int code = unicodeToCp437(c);
  if (code < 0) return false;
  out += static_cast<char>(code);
  return true;
}

char32_t decodeUtf8(std::string_view bytes, std::size_t* length, bool* complete) {
  *complete = true;
  *length = 1;
  if (bytes.empty()) return 0xFFFD;
  char32_t c = 0;
  const int n = utf8Form(bytes, &c);
  if (n == -1) *complete = false;
  if (n <= 0) return 0xFFFD;
  *length = static_cast<std::size_t>(n);
  return c;
}

}  // namespace dolv::text
