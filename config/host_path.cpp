#include "config/host_path.h"

#include "platform/file_system.h"

namespace dolv {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Letters A to Z match either case; every other byte only itself, so two
// different names in a multi-byte encoding never pass for one.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// `name` after the directory `path`, with one "/" between them.
void appendHostName(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

}  // namespace

std::string joinHostPath(const std::string& directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  appendHostName(path, name);
  return path;
}

std::optional<std::string> matchEntry(FileSystem& fs, const std::string& directory, std::string_view name,
                                      bool directoryOnly) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return std::nullopt;
  // The exact name is the usual answer and costs one look; it stands for
  // itself even when it is not what was wanted.
  switch (fs.pathKind(joinHostPath(directory, name))) {
    case FileSystem::PathKind::Directory:
      return std::string(name);
    case FileSystem::PathKind::File:
      if (directoryOnly) return std::nullopt;
      return std::string(name);
    case FileSystem::PathKind::Missing:
      break;
  }
  std::optional<std::string> only;
  for (const DirectoryEntry& e : fs.listDirectory(directory)) {
    if (e.name == name) return directoryOnly ? std::nullopt : std::optional<std::string>(e.name);  // a dangling link
    if (!sameIgnoringCase(e.name, name)) continue;
    if (directoryOnly && !e.isDirectory && !(e.isLink && fs.directoryExists(joinHostPath(directory, e.name)))) continue;
    if (only) return std::nullopt;  // several: none of them is the one meant
    only = e.name;
  }
  return only;
}

HostDirectory resolveDirectory(FileSystem& fs, const std::vector<std::string>& components) {
  HostDirectory result{"/", true};
  // Every component there as typed is the usual answer: one look at the
  // whole path.
  std::string whole = "/";
  for (const std::string& c : components) whole = joinHostPath(whole, c);
  if (components.empty() || fs.pathKind(whole) == FileSystem::PathKind::Directory) return {whole, true};
  for (const std::string& c : components) {
    std::optional<std::string> entry;
    if (result.found) entry = matchEntry(fs, result.path, c, true);
    if (!entry) result.found = false;
    result.path = joinHostPath(result.path, entry ? *entry : c);
  }
  return result;
}

std::string findAlongSearchPath(FileSystem& fs, std::span<const std::string_view> directories, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  std::string lower(name);
  for (char& c : lower) c = lowerAscii(c);
  const std::string cwd = fs.currentDirectory();
  // Every candidate is made in one string: a long PATH costs no string of
  // its own for each directory and name.
  std::string candidate;
  for (std::string_view entry : directories) {
    if (!entry.empty() && entry[0] == '/') {
      candidate.assign(entry);
    } else {
      candidate.assign(cwd);
      if (!entry.empty()) appendHostName(candidate, entry);
    }
    const std::size_t directoryLength = candidate.size();
    auto holds = [&](std::string_view file) {
      candidate.resize(directoryLength);
      appendHostName(candidate, file);
      return fs.fileExists(candidate);
    };
    if (holds(name)) return candidate;
    if (lower != name && holds(lower)) return candidate;
  }
  return {};
}

}  // namespace dolv
