// The control-string notation of the printer strings: any text decodes, and
// no notation makes the result longer than the text ("&H" pairs, "\ddd" and
// NULL all shrink, plain text stays as it is).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/control_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string bytes = dolv::decodeControlString(text);
  if (bytes.size() > text.size()) std::abort();
  return 0;
}
