#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/posix_io.h"

namespace dolv {

namespace {

std::string directoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void closeQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Whether `a` and `b` describe the same file.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the file at `path` if it is still the one of `made` (a file the
// writer itself made): one that has taken the name since is left alone.
void removeIfStill(const std::string& path, const struct stat& made) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && sameFile(st, made)) ::unlink(path.c_str());
}

// Makes a new name in the directory of `path` durable. A failure leaves
// nothing to undo: the file is complete under its name.
void syncDirectoryOf(const std::string& path) {
  int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// The name under which the process reaches its descriptor `fd` as a file:
// linking it gives an unnamed file a name, for any user.
std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

class PosixRandomAccessFile : public RandomAccessFile {
 public:
  PosixRandomAccessFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixRandomAccessFile() override { closeQuietly(fd_); }

  // A text window read that takes up bytes of the window read before it is
  // the view moving over text it has just shown (a key's redraw reads its
  // window again, a line or a page on): it and the window reads after it are
  // served from one block kept in memory while the block holds them. The
  // first screen, the document's header and index, and every large read go
  // to the file. The file is the viewer's own program, which the system
  // keeps from being written while it runs.
  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    const bool window = count >= kWindowMin && count <= kWindowMax;
    const bool revisits = window && offset < lastEnd_ && lastStart_ < offset + count;
    if (window) {
      lastStart_ = offset;
      lastEnd_ = offset + count;
    }
    if (window && (held(offset, count) || (revisits && fillBlock(offset) && held(offset, count)))) {
      const std::uint64_t end = std::min<std::uint64_t>(offset + count, blockStart_ + blockBytes_);
      const auto n = static_cast<std::size_t>(end > offset ? end - offset : 0);
      std::memcpy(buffer, block_.get() + (offset - blockStart_), n);
      return n;
    }
    return readFile(offset, buffer, count);
  }

  std::uint64_t size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
  }

  int descriptor() const { return fd_; }

 private:
  static constexpr std::size_t kWindowMin = 1024, kWindowMax = 8 * 1024;  // a text window's read
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static constexpr std::uint64_t kBlockBefore = 24 * 1024;  // room for the view to move back

  Result<std::size_t> readFile(std::uint64_t offset, void* buffer, std::size_t count) {
    if (offset > static_cast<std::uint64_t>(LLONG_MAX)) return std::size_t{0};
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      std::uint64_t at = offset + done;
      if (at > static_cast<std::uint64_t>(LLONG_MAX)) break;
      ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(at));
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errnoReason(path_, errno));
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return done;
  }

  // Whether the block answers a read: it holds the bytes, or all the file
  // has of them (it ends where the file ended).
  bool held(std::uint64_t offset, std::size_t count) const {
    if (!block_ || offset < blockStart_) return false;
    const std::uint64_t end = blockStart_ + blockBytes_;
    return offset + count <= end || (blockAtEnd_ && offset <= end);
  }

  // A new block around `offset`, which holds a window read there; false,
  // and no block, where it cannot be read (the read itself then goes to the
  // file and reports its own error).
  bool fillBlock(std::uint64_t offset) {
    if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kBlockBytes);
    blockStart_ = offset > kBlockBefore ? offset - kBlockBefore : 0;
    auto n = readFile(blockStart_, block_.get(), kBlockBytes);
    if (!n) {
      block_.reset();
      return false;
    }
    blockBytes_ = *n;
    blockAtEnd_ = *n < kBlockBytes;
    return true;
  }

  int fd_;
  std::string path_;
  std::uint64_t lastStart_ = 0, lastEnd_ = 0;  // the window read before
  std::unique_ptr<char[]> block_;
  std::uint64_t blockStart_ = 0;
  std::size_t blockBytes_ = 0;
  bool blockAtEnd_ = false;
};

// What the three writers share: one descriptor, the name shown in reasons,
// and the first failure, which every later write or commit reports again.
class DescriptorOutput : public OutputFile {
 public:
  Result<void> write(std::string_view bytes) override {
    if (!failure_.empty()) return fail(failure_);
    if (int err = writeUnlessQuit(fd_, bytes)) return failWith(err);
    return {};
  }

  // A regular file copied into a regular file goes from page cache to page
  // cache within the kernel (copy_file_range, or sendfile where the two lie
  // on different file systems or the target appends) where the bytes keep
  // their place within a page. Where they do not (a document starts
  // anywhere in its program file), the kernel builds each page of the
  // target from two pieces and writing the pages to the disk slows down
  // too: a 96 MB copy took 70 ms and its fsync 185 ms, against 38 and
  // 130 ms through a buffer. Where neither can go on, the rest passes
  // through a buffer, which names a failing read's or write's cause.
  // A failed copy fails a later commit too.
  Result<void> copyFrom(RandomAccessFile& source, std::uint64_t offset, std::uint64_t count) override {
    if (!failure_.empty()) return fail(failure_);
    auto copied = copyAll(source, offset, bytesHeld(source, offset, count));
    if (!copied) failure_ = copied.error();
    return copied;
  }

 protected:
  DescriptorOutput(int fd, std::string shownPath, bool regular = true)
      : fd_(fd), shown_(std::move(shownPath)), regular_(regular) {}

  virtual Result<void> failWith(int err) {
    failure_ = errnoReason(shown_, err);
    return fail(failure_);
  }

  int fd_;
  std::string shown_;
  std::string failure_;
  bool regular_;

 private:
  Result<void> copyAll(RandomAccessFile& source, std::uint64_t offset, std::uint64_t count) {
    auto* file = dynamic_cast<PosixRandomAccessFile*>(&source);
    struct stat target;
    if (!regular_ || !file || offset > static_cast<std::uint64_t>(LLONG_MAX) || ::fstat(fd_, &target) != 0 ||
        (offset - static_cast<std::uint64_t>(target.st_size)) % static_cast<std::uint64_t>(::getpagesize()) != 0)
      return copyThroughBuffer(source, offset, count);
    constexpr std::uint64_t kCallBytes = std::uint64_t{1} << 30;
    auto from = static_cast<off_t>(offset);
    bool sameFileSystem = true;
    while (count > 0) {
      const auto ask = static_cast<std::size_t>(std::min(count, kCallBytes));
      ssize_t n = sameFileSystem ? ::copy_file_range(file->descriptor(), &from, fd_, nullptr, ask, 0)
                                 : ::sendfile(fd_, file->descriptor(), &from, ask);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && sameFileSystem) {
        sameFileSystem = false;
        continue;
      }
      if (n < 0) return copyThroughBuffer(source, static_cast<std::uint64_t>(from), count);
      if (n == 0) return fail(kSourceEndedEarly);
      count -= static_cast<std::uint64_t>(n);
    }
    return {};
  }
};

// A regular file replaced through a temporary file in its directory.
class ReplacingFile : public DescriptorOutput {
 public:
  ReplacingFile(int fd, std::string tempPath, std::string target, std::string shownPath)
      : DescriptorOutput(fd, std::move(shownPath)), tempPath_(std::move(tempPath)), target_(std::move(target)) {}
  ~ReplacingFile() override {
    closeQuietly(fd_);
    if (!committed_) ::unlink(tempPath_.c_str());
  }

  Result<void> commit() override {
    if (!failure_.empty()) return fail(failure_);
    if (::fsync(fd_) != 0) return failWith(errno);
    int fd = fd_;
    fd_ = -1;
    // NFS reports a full disk or quota only at close.
    if (::close(fd) != 0) return failWith(errno);
    if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return failWith(errno);
    committed_ = true;
    syncDirectoryOf(target_);
    return {};
  }

 private:
  std::string tempPath_, target_;
  bool committed_ = false;
};

// A new regular file, written unnamed in its directory (O_TMPFILE) and linked
// under its name at commit, before its fsync: the link is the same inode's
// metadata, so on a journaling file system that one fsync commits both the
// bytes and the name, where a temporary file renamed into place needs a
// second commit for the directory (the directory's sync after the link
// finds nothing to commit and only flushes the disk's cache). The link never
// replaces anything: a file or symbolic link that has taken the name since
// the copy began (one the user was not asked about) fails the commit. A
// failure after the link removes the file linked, and only that one.
class LinkingFile : public DescriptorOutput {
 public:
  LinkingFile(int fd, const struct stat& made, std::string target, std::string shownPath)
      : DescriptorOutput(fd, std::move(shownPath)), made_(made), target_(std::move(target)) {}
  ~LinkingFile() override {
    closeQuietly(fd_);  // unlinked, the file goes with its descriptor
    if (!committed_) undo();
  }

  Result<void> commit() override {
    if (!failure_.empty()) return fail(failure_);
    if (::linkat(AT_FDCWD, descriptorPath(fd_).c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0)
      return failWith(errno);
    linked_ = true;
    if (::fsync(fd_) != 0) return failWith(errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return failWith(errno);
    committed_ = true;
    // On a file system without a journal the name needs the directory's own sync.
    syncDirectoryOf(target_);
    return {};
  }

 private:
  void undo() {
    if (linked_) removeIfStill(target_, made_);
    linked_ = false;
  }

  Result<void> failWith(int err) override {
    Result<void> failed = DescriptorOutput::failWith(err);
    undo();
    return failed;
  }

  struct stat made_;
  std::string target_;
  bool linked_ = false;
  bool committed_ = false;
};

// An append to a regular file; anything short of a commit cuts it back, or
// removes the file when the append made it. Either is done only to the file
// the append opened: a file that has taken its name since is left alone.
class AppendingFile : public DescriptorOutput {
 public:
  AppendingFile(int fd, const struct stat& opened, bool created, std::string target, std::string shownPath)
      : DescriptorOutput(fd, std::move(shownPath)), opened_(opened), created_(created), target_(std::move(target)) {}
  ~AppendingFile() override {
    if (!committed_) undo();
    closeQuietly(fd_);
  }

  Result<void> commit() override {
    if (!failure_.empty()) return fail(failure_);
    if (::fsync(fd_) != 0) return failWith(errno);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      int err = errno;
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      return failWith(err);
    }
    committed_ = true;
    return {};
  }

 private:
  void undo() {
    struct stat st;
    if (created_) {
      removeIfStill(target_, opened_);
    } else if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && sameFile(st, opened_)) {
      while (::ftruncate(fd_, opened_.st_size) != 0 && errno == EINTR) {
      }
    }
  }

  Result<void> failWith(int err) override {
    Result<void> failed = DescriptorOutput::failWith(err);
    undo();
    created_ = false;  // removed now, or truncated back: nothing more to undo
    return failed;
  }

  struct stat opened_;  // as opened: its size is the length an undo cuts back to
  bool created_;
  std::string target_;
  bool committed_ = false;
};

// A device, FIFO or other non-regular file: written as it is, never replaced.
class DirectFile : public DescriptorOutput {
 public:
  DirectFile(int fd, std::string shownPath) : DescriptorOutput(fd, std::move(shownPath), false) {}
  ~DirectFile() override { closeQuietly(fd_); }

  Result<void> commit() override {
    if (!failure_.empty()) return fail(failure_);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return fail(errnoReason(shown_, errno));
    return {};
  }
};

mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

Result<std::unique_ptr<OutputFile>> openDirect(const std::string& target, const std::string& shown, OpenMode mode) {
  // Non-blocking open, so a FIFO without a reader or a serial line without
  // carrier gives a reason instead of a hang.
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (mode == OpenMode::Append ? O_APPEND : 0);
  int fd = ::open(target.c_str(), flags);
  if (fd < 0) {
    if (errno == ENXIO) return fail(shown + ": no program is reading from it");
    return fail(errnoReason(shown, errno));
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return std::unique_ptr<OutputFile>(new DirectFile(fd, shown));
}

// A new file for `target` as LinkingFile writes it, or none where the file
// system makes no unnamed files or /proc does not reach the descriptor (the
// caller then writes a named temporary file, which gives any reason for a
// failure).
std::unique_ptr<OutputFile> openUnnamed(const std::string& dir, const std::string& target, const std::string& shown,
                                        mode_t permissions) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat made, reached;
  if (::fchmod(fd, permissions) != 0 || ::fstat(fd, &made) != 0 || ::stat(descriptorPath(fd).c_str(), &reached) != 0 ||
      !sameFile(reached, made)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new LinkingFile(fd, made, target, shown));
}

}  // namespace

Result<std::unique_ptr<RandomAccessFile>> PosixFileSystem::openRead(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(errnoReason(path, errno));
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(errnoReason(path, err));
  }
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
    if (*n == 0) break;
    text.append(buffer, *n);
    offset += *n;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && end < text.size() && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

Result<std::unique_ptr<OutputFile>> PosixFileSystem::openOutput(const std::string& path, OpenMode mode) {
  if (path.empty()) return fail(errnoReason(path, ENOENT));
  // Follow symbolic links to the file they name, so the link itself stays.
  std::string target = path;
  struct stat st;
  bool exists = false;
  for (int hops = 0;; ++hops) {
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return fail(errnoReason(path, errno));
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      break;
    }
    if (hops == 40) return fail(errnoReason(path, ELOOP));
    char link[PATH_MAX];
    ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) return fail(errnoReason(path, errno));
    std::string next(link, static_cast<std::size_t>(n));
    target = next[0] == '/' ? next : directoryOf(target) + "/" + next;
  }

  if (exists && S_ISDIR(st.st_mode)) return fail(errnoReason(path, EISDIR));
  if (exists && !S_ISREG(st.st_mode)) return openDirect(target, path, mode);

  if (mode == OpenMode::Append) {
    // A missing file is created exclusively: the file that a failed append
    // removes again is then surely its own, never one that another program
    // made in the meantime (that one is appended to instead).
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
    bool created = !exists;
    int fd = ::open(target.c_str(), created ? flags | O_CREAT | O_EXCL : flags, 0666);
    if (fd < 0 && errno == (created ? EEXIST : ENOENT)) {
      created = !created;
      fd = ::open(target.c_str(), created ? flags | O_CREAT | O_EXCL : flags, 0666);
    }
    if (fd < 0) return fail(errnoReason(path, errno));
    struct stat now;
    if (::fstat(fd, &now) != 0) {
      int err = errno;
      ::close(fd);
      return fail(errnoReason(path, err));
    }
    if (!S_ISREG(now.st_mode)) {  // replaced by something else since the lstat
      ::close(fd);
      return openDirect(target, path, mode);
    }
    return std::unique_ptr<OutputFile>(new AppendingFile(fd, now, created, target, path));
  }

  mode_t permissions = 0666 & ~currentUmask();
  if (exists) {
    // A rename would replace a file the user may not write; refuse it as cp does.
    int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) return fail(errnoReason(path, errno));
    ::close(probe);
    // The new file is the user's own: set-user-ID and set-group-ID bits are
    // not carried over to it, as cp does not carry them.
    permissions = st.st_mode & 01777;
  }
  std::string dir = directoryOf(target);
  if (!exists)
    if (auto linking = openUnnamed(dir, target, path, permissions)) return linking;
  std::string temp = dir + "/." + baseNameOf(target) + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (!exists || err == ENOENT || err == ENOTDIR) return fail(errnoReason(path, err));
    return fail(errnoReason("cannot create a temporary file in " + dir, err));
  }
  if (::fchmod(fd, permissions) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(errnoReason(path, err));
  }
  return std::unique_ptr<OutputFile>(new ReplacingFile(fd, temp, target, path));
}

bool PosixFileSystem::fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

bool PosixFileSystem::directoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
    if (::getcwd(buffer.data(), buffer.size())) return buffer.c_str();
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace dolv
