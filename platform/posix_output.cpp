// Output to the real disk: PosixFileSystem::openWriter and the writers it
// hands out. Every name is opened by the kernel, which follows symbolic
// links as it does for any program (so fs.protected_symlinks guards shared
// directories here too); the program never reads a link to find its way.
// The file written is the file opened, and that one is checked: against the
// file the user was asked about, and at the commit against what is there.
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/posix_file_system.h"
#include "platform/posix_io.h"
#include "platform/posix_random_access_file.h"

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
  // too, both slower than through a buffer (bench/README.md has the
  // figures). Where neither can go on, the rest passes through a buffer,
  // which names a failing read's or write's cause.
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

// A regular file written as a temporary file in the target's directory and
// put in its place at commit. Replacing a file, the commit exchanges the
// two names and looks at the file it took out: another file than the one
// opened (the name replaced meanwhile, by a link to another file, say) is
// exchanged back and fails the commit, so only the file that was checked is
// ever replaced. A new file takes the name only while nothing has it.
class ReplacingFile : public DescriptorOutput {
 public:
  ReplacingFile(int fd, std::string tempPath, std::string target, const struct stat* replaced, std::string shownPath)
      : DescriptorOutput(fd, std::move(shownPath)), tempPath_(std::move(tempPath)), target_(std::move(target)) {
    if (replaced) replaced_ = *replaced;
  }
  ~ReplacingFile() override {
    closeQuietly(fd_);
    if (!committed_ && !tempHoldsOther_) ::unlink(tempPath_.c_str());
  }

  Result<void> commit() override {
    if (!failure_.empty()) return fail(failure_);
    if (::fsync(fd_) != 0) return failWith(errno);
    int fd = fd_;
    fd_ = -1;
    // NFS reports a full disk or quota only at close.
    if (::close(fd) != 0) return failWith(errno);
    if (auto placed = replaced_ ? exchange() : takeName(); !placed) return placed;
    committed_ = true;
    syncDirectoryOf(target_);
    return {};
  }

 private:
  static bool unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

  Result<void> changed() {
    failure_ = shown_ + ": " + FileSystem::kChangedSinceAsked;
    return fail(failure_);
  }

  bool targetIsReplaced() const {
    struct stat st;
    return ::lstat(target_.c_str(), &st) == 0 && sameFile(st, *replaced_);
  }

  Result<void> exchange() {
    const char* temp = tempPath_.c_str();
    const char* target = target_.c_str();
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
      struct stat out;
      if (::lstat(temp, &out) == 0 && sameFile(out, *replaced_)) {
        ::unlink(temp);
        return {};
      }
      // Put back: the file that is there now stays, under its name.
      if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_EXCHANGE) != 0) tempHoldsOther_ = true;
      return changed();
    }
    const int err = errno;
    if (!targetIsReplaced()) return changed();
    if (!unsupported(err)) return failWith(err);
    // A file system that cannot exchange names: the look just before the
    // rename is the last one.
    if (::rename(temp, target) != 0) return failWith(errno);
    return {};
  }

  Result<void> takeName() {
    const char* temp = tempPath_.c_str();
    const char* target = target_.c_str();
    if (::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return {};
    if (!unsupported(errno)) return failWith(errno);
    struct stat st;
    if (::lstat(target, &st) == 0) return failWith(EEXIST);
    if (::rename(temp, target) != 0) return failWith(errno);
    return {};
  }

  std::string tempPath_, target_;
  std::optional<struct stat> replaced_;  // as opened; none for a new file
  bool committed_ = false;
  bool tempHoldsOther_ = false;  // an exchange that could not be put back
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

// What a path has become since the question about it: a failure that
// makes the dialog ask again.
Error changedAt(const std::string& path) { return fail(path + ": " + FileSystem::kChangedSinceAsked); }

// Where the regular file open as `fd` for `path` lies, `path` being a
// symbolic link: the kernel's own name for the file it reached (its entry
// under /proc), taken only while that name still holds that very file.
Result<std::string> placeOfOpened(int fd, const struct stat& opened, const std::string& path) {
  char name[PATH_MAX];
  const ssize_t n = ::readlink(descriptorPath(fd).c_str(), name, sizeof name - 1);
  if (n <= 0 || name[0] != '/') return fail(path + ": cannot tell where the file the link leads to lies");
  std::string place(name, static_cast<std::size_t>(n));
  struct stat st;
  if (::lstat(place.c_str(), &st) != 0 || !sameFile(st, opened)) return changedAt(path);
  return place;
}

// Clears the non-blocking mode an open used, for the writes.
void blockOn(int fd) {
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
}

// The overwrite of the regular file the kernel opened as `fd` for `path`
// (the file itself, or what a link named `path` leads to).
Result<std::unique_ptr<OutputFile>> replaceOpened(int fd, const struct stat& opened, const std::string& path) {
  std::string target = path;
  struct stat named;
  const bool there = ::lstat(path.c_str(), &named) == 0;
  if (!there || !sameFile(named, opened)) {
    // The name is a link the user named, or it was replaced since the open.
    auto place = there && S_ISLNK(named.st_mode) ? placeOfOpened(fd, opened, path) : Result<std::string>(changedAt(path));
    ::close(fd);
    if (!place) return fail(place.error());
    target = std::move(place.value());
  } else {
    ::close(fd);
  }
  // The new file is the user's own: set-user-ID and set-group-ID bits are
  // not carried over to it, as cp does not carry them.
  const mode_t permissions = opened.st_mode & 01777;
  const std::string dir = directoryOf(target);
  std::string temp = dir + "/." + baseNameOf(target) + ".XXXXXX";
  int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) return fail(errnoReason("cannot create a temporary file in " + dir, errno));
  if (::fchmod(out, permissions) != 0) {
    int err = errno;
    ::close(out);
    ::unlink(temp.c_str());
    return fail(errnoReason(path, err));
  }
  return std::unique_ptr<OutputFile>(new ReplacingFile(out, temp, target, &opened, path));
}

// A new file at `path`, where nothing is: written unnamed where the file
// system can, else as a temporary file; either takes the name at commit
// only while nothing has it.
Result<std::unique_ptr<OutputFile>> createNew(const std::string& path) {
  const mode_t permissions = 0666 & ~currentUmask();
  const std::string dir = directoryOf(path);
  if (auto linking = openUnnamed(dir, path, path, permissions)) return linking;
  std::string temp = dir + "/." + baseNameOf(path) + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(errnoReason(path, errno));
  if (::fchmod(fd, permissions) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(errnoReason(path, err));
  }
  return std::unique_ptr<OutputFile>(new ReplacingFile(fd, temp, path, nullptr, path));
}

}  // namespace

Result<std::unique_ptr<OutputFile>> PosixFileSystem::openWriter(const std::string& path, OpenMode mode,
                                                                const FileIdentity* asked) {
  if (path.empty()) return fail(errnoReason(path, ENOENT));
  // Non-blocking, so a FIFO without a reader or a serial line without
  // carrier gives a reason instead of a hang.
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (mode == OpenMode::Append ? O_APPEND : 0);
  // A name that changes under the looks below is looked at again, a few times.
  for (int look = 0; look < 3; ++look) {
    // What is there, opened by the kernel: a file the user may not write
    // is refused here, as cp refuses it, before a rename could replace it.
    int fd = ::open(path.c_str(), flags);
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return fail(errnoReason(path, err));
      }
      if (asked && !(asked->exists && asked->device == st.st_dev && asked->inode == st.st_ino)) {
        ::close(fd);
        return changedAt(path);
      }
      blockOn(fd);
      if (!S_ISREG(st.st_mode)) return std::unique_ptr<OutputFile>(new DirectFile(fd, path));
      if (mode == OpenMode::Append)
        return std::unique_ptr<OutputFile>(new AppendingFile(fd, st, false, path, path));
      return replaceOpened(fd, st, path);
    }
    const int err = errno;
    if (err == ENXIO) return fail(path + ": no program is reading from it");
    if (err != ENOENT) return fail(errnoReason(path, err));
    if (asked && asked->exists) return changedAt(path);
    // Nothing is there to open: either nothing at all, or a link that
    // leads nowhere, which is not followed to make a file.
    struct stat named;
    if (::lstat(path.c_str(), &named) == 0) {
      if (S_ISLNK(named.st_mode)) return fail(path + ": " + kDanglingLink);
      continue;  // made since the open
    }
    if (errno != ENOENT) return fail(errnoReason(path, errno));
    if (mode == OpenMode::Overwrite) return createNew(path);
    // A missing file is created exclusively: the file that a failed append
    // removes again is then surely its own, never one that another program
    // made in the meantime (that one is appended to instead), and a link
    // put there meanwhile is not followed.
    fd = ::open(path.c_str(), (flags & ~O_NONBLOCK) | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return fail(errnoReason(path, errno));
    struct stat made;
    if (::fstat(fd, &made) != 0) {
      int fstatErr = errno;
      ::close(fd);
      return fail(errnoReason(path, fstatErr));
    }
    return std::unique_ptr<OutputFile>(new AppendingFile(fd, made, true, path, path));
  }
  return changedAt(path);
}

}  // namespace dolv
