// Raw terminal input through the key-sequence table and the decoder, the way
// the terminal backend hands it over: every byte string decodes to key
// strings of the PC keyboard (one ASCII character, or NUL and a scan code)
// or typed characters (the UTF-8 bytes of one character), mouse reports,
// resizes or dropped input, and the decoder always moves on.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/key_decoder_testing.h"
#include "text/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto inputs = dolv::decodeKeyBytes(bytes);
  if (inputs.size() > size) std::abort();  // each decoded input consumes at least one byte
  for (const auto& in : inputs) {
    if (in.kind != dolv::DecodedInput::Kind::Key) continue;
    if (in.key.empty() || in.key.size() > 4) std::abort();
    if (in.key.size() == 1 && in.key[0] == '\0') std::abort();  // NUL alone is no key string
    if (in.key.size() == 2 && in.key[0] == '\0') continue;      // an extended key
    if (in.key.size() > 1) {
      const auto r = dolv::text::readChar(dolv::Charset::Utf8, in.key);
      if (!r.valid || static_cast<std::size_t>(r.length) != in.key.size() || r.character < 0x80) std::abort();
    }
  }
  return 0;
}
