// A search text and a stretch of document bytes through the search's
// pattern and its vector scan: the first byte picks the charset and the
// letter case, the second how many of the bytes after it are the typed text
// (UTF-8 or not), the rest is the document. Whatever they are, the scan
// finds the first and the last place where the pattern's own full check
// finds an occurrence, that check's lengths lie between the pattern's
// shortest and longest, and it never reads outside the bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ops/byte_scan.h"
#include "ops/search_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const dolv::Charset charsets[] = {dolv::Charset::Cp437, dolv::Charset::Utf8, dolv::Charset::Cp1252,
                                    dolv::Charset::Latin1};
  const dolv::Charset charset = charsets[data[0] % 4];
  const bool ignoreCase = (data[0] & 4) != 0;
  const std::size_t typed = std::min<std::size_t>(data[1] % 32, size - 2);
  const std::string text(reinterpret_cast<const char*>(data) + 2, typed);
  // The document's bytes in a buffer of their own, so a read past them is seen.
  const std::string doc(reinterpret_cast<const char*>(data) + 2 + typed, size - 2 - typed);
  const dolv::SearchPattern pattern(charset, text, ignoreCase);
  std::int64_t first = 0, last = 0;
  if (pattern.findable()) {
    for (std::size_t at = 0; at + pattern.minLength() <= doc.size(); ++at) {
      const std::size_t length = pattern.matchAt(doc.data() + at, doc.data() + doc.size());
      if (length == 0) continue;
      if (length < pattern.minLength() || length > pattern.maxLength() || at + length > doc.size()) std::abort();
      if (first == 0) first = static_cast<std::int64_t>(at) + 1;
      last = static_cast<std::int64_t>(at) + 1;
    }
  }
  if (dolv::findOccurrence(pattern, doc.data(), doc.size(), true) != first) std::abort();
  if (dolv::findOccurrence(pattern, doc.data(), doc.size(), false) != last) std::abort();
  return 0;
}
