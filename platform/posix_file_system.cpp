/*
 * Answers questions about host paths and reads files with direct POSIX calls, holding no state
 * between calls. openRead yields the byte reader that readLines drains in full before splitting,
 * so both report the same open failures. The path queries use stat, which follows symbolic links,
 * while listDirectory describes the links themselves. Failures become a reason from errno in the
 * two readers, and a plain false, Missing or empty result elsewhere.
 */
#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/posix_io.h"
#include "platform/posix_random_access_file.h"

namespace dolv {

Result<std::unique_ptr<RandomAccessFile>> PosixFileSystem::openRead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(errnoReason(path, errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // Saved first, as close may overwrite errno.
    int err = errno;
    ::close(fd);
    return fail(errnoReason(path, err));
  }
  // A read-only open of a directory succeeds, so it has to be refused here.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(errnoReason(path, EISDIR));
  }
  return std::unique_ptr<RandomAccessFile>(new PosixRandomAccessFile(fd, path));
}

Result<std::vector<std::string>> PosixFileSystem::readLines(const std::string& path) {
  auto file = openRead(path);
  if (!file) return fail(file.error());
  std::string text;
  char buffer[65536];
  std::uint64_t offset = 0;
  while (true) {
    auto n = (*file)->readAt(offset, buffer, sizeof buffer);
    if (!n) return fail(n.error());
    // A short read does not end the loop, only a read of 0 bytes does.
    if (*n == 0) break;
    text.append(buffer, *n);
    offset += *n;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  // With "a\r\nb", the first pass finds the LF at 2 and keeps "a"; the second finds none, takes
  // "b" up to 4 and sets start to 5, ending the loop. A text ending in LF gives no extra empty
  // line.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    // A CR at the end of a text without a final LF stays.
    if (stop > start && end < text.size() && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

bool PosixFileSystem::fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

bool PosixFileSystem::directoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileIdentity PosixFileSystem::identify(const std::string& path) {
  struct stat st;
  // Any stat failure counts as nothing there, a directory that may not be searched included.
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino};
}

FileSystem::PathKind PosixFileSystem::pathKind(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  return S_ISDIR(st.st_mode) ? PathKind::Directory : PathKind::File;
}

std::vector<DirectoryEntry> PosixFileSystem::listDirectory(const std::string& path) {
  std::vector<DirectoryEntry> entries;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return entries;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool isDir = e->d_type == DT_DIR;
    bool isLink = e->d_type == DT_LNK;
    // Some file systems leave the type out of the record. The link is not followed, to match
    // DT_LNK; if this fails too, the entry is listed with neither flag.
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        isDir = S_ISDIR(st.st_mode);
        isLink = S_ISLNK(st.st_mode);
      }
    }
    entries.push_back({std::string(name), isDir, isLink});
  }
  ::closedir(dir);
  return entries;
}

std::string PosixFileSystem::currentDirectory() {
  std::string buffer(256, '\0');
  while (true) {
    // Returned through c_str() to drop the unused NULs behind the path.
    if (::getcwd(buffer.data(), buffer.size())) return buffer.c_str();
    // ERANGE means the buffer is too small, so it doubles: 256, 512, 1024.
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace dolv
