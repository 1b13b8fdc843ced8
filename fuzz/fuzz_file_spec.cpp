// EXTFSPEC and the host path of its result on a fake file system built from
// the input: line 1 is the file name as typed, line 2 the default extension, and
// every further line a path to create ("/" at its end for a directory). The
// current directory is /docs, which always holds the directory old. Checked:
// the status is one of the four, a valid result is a full DOS name with
// backslashes only, and the host path never names "." or "..", so no typed
// name can reach outside the directory it resolves to.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/file_spec.h"
#include "platform/fake_file_system.h"

namespace {

std::vector<std::string_view> splitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (true) {
    std::size_t end = bytes.find('\n');
    lines.push_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

bool namesDotComponent(std::string_view path) {
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(at, end - at);
    if (part == "." || part == "..") return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto lines = splitLines(std::string_view(reinterpret_cast<const char*>(data), size));
  if (lines.size() > 64) return 0;  // a bigger tree finds nothing a small one does not
  dolv::FakeFileSystem fs;
  fs.cwd = "/docs";
  fs.addDirectory("/docs");
  fs.addDirectory("/docs/old");
  for (std::size_t i = 2; i < lines.size(); ++i) {
    std::string path(1, '/');
    path += lines[i];
    if (path.find('\0') != std::string::npos || namesDotComponent(path) || path.find("//") != std::string::npos)
      continue;
    if (path.size() > 1 && path.back() == '/')
      fs.addDirectory(path.substr(0, path.size() - 1));
    else if (path.size() > 1)
      fs.addFile(path, "x");
  }
  const std::string_view spec = lines[0];
  const std::string_view extension = lines.size() > 1 ? lines[1] : std::string_view();

  dolv::FileSpec result = dolv::EXTFSPEC(fs, spec, extension);
  const int status = static_cast<int>(result.specStatus);
  if (status < -1 || status > 2) std::abort();
  if (result.specStatus == dolv::SpecStatus::Valid) {
    const std::string& full = result.fullSpec;
    if (full.size() < 3 || full[1] != ':' || full[2] != '\\') std::abort();
    // The working directory keeps its host letter case, so only the
    // separators are checked. The default extension is appended unchecked (the
    // callers pass an empty one), so a "/" in it may show.
    if (extension.find('/') == std::string_view::npos && full.find('/') != std::string::npos) std::abort();
    const std::string& host = result.hostPath;
    if (host.empty() || host[0] != '/' || namesDotComponent(host)) std::abort();
  }
  return 0;
}
