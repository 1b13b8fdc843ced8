#include "config/control_string.h"

namespace dolv {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string decodeControlString(std::string_view text) {
  std::string out;
  bool hex = false;
  // A position past the end reads as a blank.
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : ' '; };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '&' && (at(i + 1) == 'H' || at(i + 1) == 'h')) {
      hex = true;
      i += 2;
      continue;
    }
    if (c == '\\' && isDigit(at(i + 1)) && isDigit(at(i + 2)) && isDigit(at(i + 3))) {
      int value = (at(i + 1) - '0') * 100 + (at(i + 2) - '0') * 10 + (at(i + 3) - '0');
      if (value <= 255) {
        out += static_cast<char>(value);
        i += 4;
        continue;
      }
      // Above 255 the backslash is a plain character and the digits follow as text.
    }
    if (hex) {
      int high = hexValue(c);
      int low = hexValue(at(i + 1));
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
      hex = false;
      if (c != ' ') out += c;  // a blank that ends a hex run is dropped
      ++i;
      continue;
    }
    out += c;
    ++i;
  }
  if (out.size() == 4) {
    std::string upper = out;
    for (char& ch : upper)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (upper == "NULL") out.clear();
  }
  return out;
}

}  // namespace dolv
