// Test support: a program as the first version of dolv-attach made one (the
// first form of the document block, code page 437, no record), from a viewer
// and a text, so the tests can check that such programs still behave as
// before. Usage: first_version_program VIEWER TEXT OUTPUT
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "document/block_writer.h"
#include "document/image_end.h"
#include "tools/host_files.h"

namespace {

int run(int argc, char** argv) {
  using namespace dolv;
  if (argc != 4) {
    std::fprintf(stderr, "usage: first_version_program VIEWER TEXT OUTPUT\n");
    return 2;
  }
  auto viewer = openHostFile(argv[1]);
  auto text = readWholeFile(argv[2]);
  if (!viewer.ok() || !text.ok()) {
    std::fprintf(stderr, "first_version_program: %s\n", (viewer.ok() ? text.error() : viewer.error()).c_str());
    return 1;
  }
  auto end = imageEnd(**viewer);
  auto index = indexText(*text);
  if (!end.ok() || !index.ok()) {
    std::fprintf(stderr, "first_version_program: %s\n", (end.ok() ? index.error() : end.error()).c_str());
    return 1;
  }
  std::string image(*end, '\0');
  for (std::size_t done = 0; done < image.size();) {
    auto got = (*viewer)->readAt(done, image.data() + done, image.size() - done);
    if (!got.ok() || *got == 0) return 1;
    done += *got;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << image << encodeGlyphBlock({}) << encodeLogoBlock("") << encodeDocumentBlock(*index) << *text;
  out.close();
  return out.good() && chmod(argv[3], 0755) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "first_version_program: %s\n", e.what());
    return 1;
  }
}
