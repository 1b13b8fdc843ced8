// Compiled terminfo entries: whatever the bytes, the reader refuses them or
// answers every question from inside them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "terminal/terminfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto d = dolv::TerminalDescription::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
  if (!d) return 0;
  std::size_t total = 0;
  for (const char* name : {"cup", "csr", "smcup", "setaf", "kcuu1", "kf1", "kLFT5", "kUP5", "XM", "Smulx", "nosuch"})
    if (const char* s = d->string(name)) total += std::strlen(s);
  for (const char* name : {"colors", "cols", "U8"}) total += static_cast<std::size_t>(d->number(name)) + 1;
  total += d->flag("am") + d->flag("bce") + d->flag("AX") + d->flag("XT");
  return total == 0xFFFFFFFF;
}
