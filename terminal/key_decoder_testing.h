// Test-only: a whole byte string through a fresh decoder, for the decoder's
// tests and its fuzz target.
#pragma once

#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"

namespace dolv {

// Every input that `bytes` decodes to, the held last one included.
inline std::vector<DecodedInput> decodeKeyBytes(std::string_view bytes) {
  ByteSource source(bytes);
  KeyDecoder decoder;
  std::vector<DecodedInput> out;
  while (!source.empty() || decoder.hasPending()) out.push_back(decoder.next(source, 0));
  return out;
}

}  // namespace dolv
