/*
 * Works out the sequence length from the lead byte's high bits, then folds in six bits per
 * continuation byte. The length stays 1 on each failure, so a caller can skip one byte and try
 * again.
 */
#include "terminal/utf8.h"

namespace dolv {

std::uint32_t decodeUtf8(std::string_view bytes, std::size_t* length, bool* complete) {
  *complete = true;
  *length = 1;
  if (bytes.empty()) return 0xFFFD;
  auto b = static_cast<unsigned char>(bytes[0]);
  int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0) return 0xFFFD;
  std::uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (int i = 1; i < n; ++i) {
    if (static_cast<std::size_t>(i) >= bytes.size()) {
      *complete = false;
      return 0xFFFD;
    }
    auto cont = static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    if ((cont & 0xC0) != 0x80) return 0xFFFD;
    // C3 BC: 3, then (3 << 6) | 3C = FC.
    c = (c << 6) | (cont & 0x3F);
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  *length = static_cast<std::size_t>(n);
  return c;
}

}  // namespace dolv
