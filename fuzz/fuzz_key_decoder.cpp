// Raw terminal input through the key-sequence table and the decoder, the way
// the terminal backend hands it over: every byte string decodes to key
// strings of the PC keyboard (one character, or NUL and a scan code), mouse
// reports, resizes or dropped input, and the decoder always moves on.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/key_decoder_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto inputs = dolv::decodeKeyBytes(bytes);
  if (inputs.size() > size) std::abort();  // each decoded input consumes at least one byte
  for (const auto& in : inputs) {
    if (in.kind != dolv::DecodedInput::Kind::Key) continue;
    if (in.key.empty() || in.key.size() > 2) std::abort();
    if (in.key.size() == 2 && in.key[0] != '\0') std::abort();
    if (in.key.size() == 1 && in.key[0] == '\0') std::abort();  // NUL alone is no key string
  }
  return 0;
}
