// The end of the executable image (MZ and ELF rules) on arbitrary file
// contents: never a read outside the file, and an accepted end never lies
// past the end of the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/image_end.h"
#include "platform/fake_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dolv::FakeFileSystem fs;
  fs.addFile("/bin/viewer", std::string(reinterpret_cast<const char*>(data), size));
  auto file = fs.openRead("/bin/viewer");
  if (!file.ok()) std::abort();
  auto end = dolv::imageEnd(**file);
  if (end.ok() && *end > size) std::abort();
  if (!end.ok() && end.error().empty()) std::abort();  // a refusal always says why
  return 0;
}
