/*
 * Keeps whole files as shared strings in a map and lets tests choose which opens, reads, writes or
 * commits fail. A reader shares the string it was opened on, so a change made in place reaches it,
 * while a new string put under the same path does not. A writer gathers its bytes privately, and
 * only commit moves them into the map or the device record. Readers and writers look up failures
 * at each call through a reference to the file system, which must outlive them.
 */
#include "platform/fake_file_system.h"

#include <algorithm>
#include <cstring>

namespace dolv {
namespace {

// A path without a slash and one directly under the root both have the root as parent, so repeated
// calls end at "/": "/a/b" gives "/a", then "/".
std::string parentOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string normal(const std::string& path) {
  if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

class FakeRandomAccessFile : public RandomAccessFile {
 public:
  FakeRandomAccessFile(FakeFileSystem& fs, std::string path, std::shared_ptr<std::string> content)
      : fs_(fs), path_(std::move(path)), content_(std::move(content)) {}
  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    auto failure = fs_.readFailures.find(path_);
    std::uint64_t end = content_->size();
    // A read that would cross the limit fails whole, even if its first bytes lie before it: with a
    // limit of 100, 20 bytes at offset 90 fail. With an empty reason the limit acts as the end of
    // the file, and the same read returns 10 bytes.
    if (failure != fs_.readFailures.end() && offset + count > failure->second.afterBytes) {
      if (!failure->second.reason.empty()) return fail(path_ + ": " + failure->second.reason);
      end = std::min<std::uint64_t>(end, failure->second.afterBytes);
    }
    if (offset >= end) return std::size_t{0};
    std::size_t n = std::min<std::uint64_t>(count, end - offset);
    std::memcpy(buffer, content_->data() + offset, n);
    return n;
  }
  // Gives the full length even where failRead ends the reads earlier.
  std::uint64_t size() override { return content_->size(); }

 private:
  FakeFileSystem& fs_;
  std::string path_;
  std::shared_ptr<std::string> content_;
};

class FakeOutputFile : public OutputFile {
 public:
  FakeOutputFile(FakeFileSystem& fs, std::string path, OpenMode mode, bool device)
      : fs_(fs), path_(std::move(path)), mode_(mode), device_(device) {}
  Result<void> write(std::string_view bytes) override {
    auto failure = fs_.writeFailures.find(path_);
    // The limit counts the bytes this writer has accepted, not the file's length. With a limit of
    // 10 and 8 written, 3 more fail and none of them is kept.
    if (failure != fs_.writeFailures.end() && written_ + bytes.size() > failure->second.afterBytes)
      return fail(path_ + ": " + failure->second.reason);
    written_ += bytes.size();
    pending_.append(bytes);
    return {};
  }
  Result<void> commit() override {
    if (auto f = fs_.commitFailures.find(path_); f != fs_.commitFailures.end()) return fail(path_ + ": " + f->second);
    if (device_) {
      fs_.devices[path_] += pending_;
      return {};
    }
    auto it = fs_.files.find(path_);
    // Append adds to the existing string, which keeps the file's identity and shows in open
    // readers. An overwrite installs a new string, so open readers keep the old content. Appending
    // to a missing file takes the second path and creates it.
    if (mode_ == OpenMode::Append && it != fs_.files.end()) {
      *it->second += pending_;
    } else {
      fs_.files[path_] = std::make_shared<std::string>(pending_);
    }
    return {};
  }

 private:
  FakeFileSystem& fs_;
  std::string path_;
  OpenMode mode_;
  bool device_;
  std::string pending_;
  std::size_t written_ = 0;
};

}  // namespace

FakeFileSystem::FakeFileSystem() { directories.insert("/"); }

void FakeFileSystem::addFile(const std::string& path, std::string content) {
  files[path] = std::make_shared<std::string>(std::move(content));
  addDirectory(parentOf(path));
}

void FakeFileSystem::addDirectory(const std::string& path) {
  std::string p = normal(path);
  // Every ancestor is listed too, because openWriter refuses a file whose parent is not in the
  // set.
  while (true) {
    directories.insert(p);
    if (p == "/") break;
    p = parentOf(p);
  }
}

void FakeFileSystem::failOpen(const std::string& path, std::string reason) { openFailures[path] = std::move(reason); }

void FakeFileSystem::failWrite(const std::string& path, std::string reason, std::size_t afterBytes) {
  writeFailures[path] = IoFailure{std::move(reason), afterBytes};
}

void FakeFileSystem::failRead(const std::string& path, std::string reason, std::size_t afterBytes) {
  readFailures[path] = IoFailure{std::move(reason), afterBytes};
}

void FakeFileSystem::replaceContent(const std::string& path, std::string content) {
  auto it = files.find(path);
  if (it == files.end()) {
    addFile(path, std::move(content));
  } else {
    *it->second = std::move(content);
  }
}

Result<std::unique_ptr<RandomAccessFile>> FakeFileSystem::openRead(const std::string& path) {
  if (auto f = openFailures.find(path); f != openFailures.end()) return fail(path + ": " + f->second);
  if (writeOnly.count(path)) return fail(path + ": Permission denied");
  auto it = files.find(path);
  if (it == files.end()) return fail(path + ": No such file or directory");
  ++readsOpened;
  return std::unique_ptr<RandomAccessFile>(std::make_unique<FakeRandomAccessFile>(*this, path, it->second));
}

Result<std::vector<std::string>> FakeFileSystem::readLines(const std::string& path) {
  if (auto f = openFailures.find(path); f != openFailures.end()) return fail(path + ": " + f->second);
  if (writeOnly.count(path)) return fail(path + ": Permission denied");
  auto it = files.find(path);
  if (it == files.end()) return fail(path + ": No such file or directory");
  std::vector<std::string> lines;
  const std::string& text = *it->second;
  std::size_t start = 0;
  // A final newline adds no empty line, and an empty file gives no lines at all: "a\r\n\nb" yields
  // "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

Result<std::unique_ptr<OutputFile>> FakeFileSystem::openWriter(const std::string& path, OpenMode mode,
                                                                const FileIdentity* asked) {
  if (auto f = openFailures.find(path); f != openFailures.end()) return fail(path + ": " + f->second);
  // With an identity passed in, a path that now leads to another file is refused before anything
  // is written; a null pointer skips the check.
  if (asked && identify(path) != *asked) return fail(path + ": " + kChangedSinceAsked);
  bool device = path.rfind("/dev/", 0) == 0;
  if (!device) {
    if (directories.count(normal(path))) return fail(path + ": Is a directory");
    if (!directories.count(parentOf(path))) return fail(path + ": No such file or directory");
  }
  return std::unique_ptr<OutputFile>(std::make_unique<FakeOutputFile>(*this, path, mode, device));
}

// Means readable here: a file set to fail on open or made write-only counts as absent, though
// pathKind still reports it.
bool FakeFileSystem::fileExists(const std::string& path) {
  return files.count(path) && !openFailures.count(path) && !writeOnly.count(path);
}

bool FakeFileSystem::directoryExists(const std::string& path) { return directories.count(normal(path)) > 0; }

FileSystem::PathKind FakeFileSystem::pathKind(const std::string& path) {
  if (directoryExists(path)) return PathKind::Directory;
  return files.count(path) ? PathKind::File : PathKind::Missing;
}

// A file is known by the address of its string. Missing paths share the default value and
// directories share another, so two directories cannot be told apart.
FileIdentity FakeFileSystem::identify(const std::string& path) {
  if (directoryExists(path)) return {true, 1, 0};
  auto it = files.find(path);
  if (it == files.end()) return {};
  return {true, 2, reinterpret_cast<std::uintptr_t>(it->second.get())};
}

std::vector<DirectoryEntry> FakeFileSystem::listDirectory(const std::string& path) {
  std::string dir = normal(path);
  std::vector<DirectoryEntry> entries;
  // The root is its own parent by parentOf and would otherwise list itself. Directories come
  // before files, each group in path order; an unknown directory gives an empty list.
  for (const auto& d : directories)
    if (d != "/" && parentOf(d) == dir) entries.push_back({baseOf(d), true});
  for (const auto& [p, content] : files)
    if (parentOf(p) == dir) entries.push_back({baseOf(p), false});
  return entries;
}

}  // namespace dolv
