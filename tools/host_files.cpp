/*
 * Opens, reads and writes the host's files with POSIX calls, handing failures back as Result
 * values with the system's reason. Input is gathered in memory or read at offsets through
 * HostFile; a pipe is first copied to an unnamed spool file so that offsets work. AtomicOutput
 * collects the output in the target's directory, and its commit syncs the bytes and only then puts
 * them under the target's name, so an earlier failure leaves the old file as it was. The
 * process-wide pendingTemp holds one name at a time, shared between the outputs and the signal
 * handler.
 */
#include "tools/host_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace dolv {
namespace {

std::string because(const std::string& path) { return path + ": " + std::strerror(errno); }

// A named temporary output, removed should a signal end the run half-way.
// (An unnamed one needs nothing: no name is left to remove.)
char pendingTemp[PATH_MAX + 32];

// Runs inside a signal handler, so it keeps to async-signal-safe calls and a plain char array; an
// empty first byte means there is nothing to remove.
void removePendingTemp(int signal) {
  if (pendingTemp[0] != '\0') unlink(pendingTemp);
  ::signal(signal, SIG_DFL);
  // With the default action restored, the process ends by the same signal, and its parent sees the
  // true cause.
  raise(signal);
}

// Every signal whose default action ends the process, but SIGKILL, which
// cannot be caught, and SIGXFSZ, which is ignored so that a write past the
// file size limit fails with EFBIG and is reported.
void removeTempOnSignals() {
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
                  SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS})
    signal(sig, removePendingTemp);
  // SIGRTMIN and SIGRTMAX are run-time values in glibc, hence a loop.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signal(sig, removePendingTemp);
}

// A name beside `path` that nothing has: ".NAME.XXXXXX".
std::string tempNameFor(const std::string& dir, const std::string& base, unsigned attempt) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The attempt number changes the seed, so a retry within the same second tries another name.
  unsigned long long seed = static_cast<unsigned long long>(getpid()) * 2654435761ull + attempt * 40503ull +
                            static_cast<unsigned long long>(time(nullptr));
  std::string name = dir + "/." + base + ".";
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // sizeof counts the closing NUL: 63 - 1 leaves the 62 letters and digits.
    name += kLetters[(seed >> 33) % (sizeof kLetters - 1)];
  }
  return name;
}

// Opens `path` ("-": standard input) for reading; a directory is refused.
Result<int> openReadable(const std::string& path, struct stat& st) {
  // The dup lets callers close what they get without closing standard input itself.
  int fd = path == "-" ? dup(0) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(because(path));
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) errno = EISDIR;
    // The message is built before close, which may change errno.
    std::string reason = because(path);
    close(fd);
    return fail(reason);
  }
  return fd;
}

// Reads `fd` to its end, handing each piece to `use`; closes it.
template <typename Use>
Result<void> readToEnd(int fd, const std::string& path, Use use) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string reason = n < 0 ? because(path) : std::string();
      close(fd);
      if (n < 0) return fail(reason);
      return {};
    }
    // The piece points into the reused buffer, so `use` must copy what it keeps. Its failure ends
    // the reading and becomes the result.
    if (auto used = use(std::string_view(buffer, static_cast<std::size_t>(n))); !used) {
      close(fd);
      return used;
    }
  }
}

}  // namespace

Result<std::string> readWholeFile(const std::string& path, std::uint64_t limit) {
  struct stat st;
  auto fd = openReadable(path, st);
  if (!fd) return fail(fd.error());
  std::string bytes;
  auto read = readToEnd(*fd, path, [&](std::string_view piece) -> Result<void> {
    // Checked while reading, so the limit holds for pipes too. With a limit of 100000, a first
    // piece of 65536 bytes is kept and a second one, making 131072, is refused.
    if (bytes.size() + piece.size() > limit) return fail(path + ": larger than " + std::to_string(limit) + " bytes");
    bytes.append(piece);
    return {};
  });
  if (!read) return fail(read.error());
  return bytes;
}

// Compares device and inode, so hard links, symbolic links and a redirected "-" are recognised. A
// path that cannot be examined matches nothing.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  auto identify = [](const std::string& path, struct stat& st) {
    return path == "-" ? fstat(0, &st) == 0 : stat(path.c_str(), &st) == 0;
  };
  return identify(a, sa) && identify(b, sb) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

long long modificationTime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : -1;
}

Result<std::unique_ptr<AtomicOutput>> AtomicOutput::create(const std::string& requested) {
  std::unique_ptr<AtomicOutput> out(new AtomicOutput);
  out->requested_ = requested;
  std::string path = requested;
  char resolved[PATH_MAX];
  struct stat st;
  // A link is resolved first, so that the rename at the commit replaces the file it points to and
  // not the link.
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(path.c_str(), resolved)) path = resolved;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fail(requested + ": not a regular file");
  out->path_ = path;

  // "out" gives "." and "out", "/out" gives "/" and "out", "a/out" gives "a" and "out".
  auto slash = path.find_last_of('/');
  out->dir_ = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  out->base_ = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = out->dir_ + "/." + out->base_ + ".XXXXXX";
  if (temp.size() >= sizeof pendingTemp) return fail(requested + ": the name is too long");

  // The mask can only be read by setting it, so it is put back at once. A mask of 027 turns 0755
  // into 0750.
  mode_t mask = umask(0);
  umask(mask);
  signal(SIGXFSZ, SIG_IGN);
  // Unnamed where the file system allows: no signal, not even SIGKILL, can
  // leave it behind. It gets its name at the commit.
  out->fd_ = open(out->dir_.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0755 & ~mask);
  if (out->fd_ >= 0) return out;
  std::memcpy(pendingTemp, temp.c_str(), temp.size() + 1);
  removeTempOnSignals();
  // Replaces the X's in pendingTemp itself, so the handler knows the real name.
  out->fd_ = mkostemp(pendingTemp, O_CLOEXEC);
  if (out->fd_ < 0) {
    std::string reason = "cannot create a temporary file in " + out->dir_ + ": " + std::strerror(errno);
    pendingTemp[0] = '\0';
    return fail(reason);
  }
  // A non-empty temp_ marks an output that has a name: commit then renames it, and the destructor
  // unlinks it.
  out->temp_ = pendingTemp;
  // mkostemp creates the file with 0600; this gives it the mode of the unnamed kind.
  if (fchmod(out->fd_, 0755 & ~mask) != 0) return fail(because(out->temp_));
  return out;
}

Result<std::size_t> AtomicOutput::readAt(std::uint64_t offset, char* into, std::size_t count) {
  for (;;) {
    ssize_t n = pread(fd_, into, count, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(because(requested_));
  }
}

// Starts writing out what was added since the last call without waiting for it, leaving less for
// the fsync in commit, which still covers everything.
void AtomicOutput::startWriteback() {
  if (size_ > writtenBack_) {
    (void)sync_file_range(fd_, static_cast<off_t>(writtenBack_), static_cast<off_t>(size_ - writtenBack_),
                          SYNC_FILE_RANGE_WRITE);
    writtenBack_ = size_;
  }
}

// Leaves a gap of zero bytes for writeAt to fill later: at size 100, reserving 64 makes the next
// append start at 164.
Result<void> AtomicOutput::reserve(std::uint64_t count) {
  if (ftruncate(fd_, static_cast<off_t>(size_ + count)) != 0) return fail(because(requested_));
  size_ += count;
  return {};
}

// Names the unnamed output: straight under its name when nothing has it,
// else under a temporary name renamed over the old file.
Result<void> AtomicOutput::linkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  auto link = [&](const char* name) {
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, the descriptor itself (which needs the right to do so).
    return errno == ENOENT && linkat(fd_, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0;
  };
  // linkat never replaces an existing name, so EEXIST leads to the temporary name and the rename
  // in commit.
  if (link(path_.c_str())) return {};
  if (errno != EEXIST) return fail(because(requested_));
  removeTempOnSignals();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = tempNameFor(dir_, base_, attempt);
    if (temp.size() >= sizeof pendingTemp) return fail(requested_ + ": the name is too long");
    // Recorded before the link is made, so a signal right after it still finds the name.
    std::memcpy(pendingTemp, temp.c_str(), temp.size() + 1);
    if (link(pendingTemp)) {
      temp_ = temp;
      return {};
    }
    pendingTemp[0] = '\0';
    if (errno != EEXIST) return fail(because(requested_));
  }
  return fail(requested_ + ": no free temporary name in " + dir_);
}

// Without a successful commit the output is discarded: an unnamed file vanishes with its
// descriptor, a named one is unlinked.
AtomicOutput::~AtomicOutput() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    pendingTemp[0] = '\0';
  }
}

Result<void> AtomicOutput::append(std::string_view bytes) {
  // size_ moves only after a complete write, so a failed append does not count.
  if (auto written = writeAt(size_, bytes); !written) return written;
  size_ += bytes.size();
  return {};
}

// Leaves size_ alone, so it suits bytes already appended or reserved. pwrite may take only part,
// hence the loop.
Result<void> AtomicOutput::writeAt(std::uint64_t offset, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(because(requested_));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<void> AtomicOutput::commit() {
  // The contents must reach the disk before the name does, or a crash could leave the name on an
  // incomplete file.
  if (fsync(fd_) != 0) return fail(because(requested_));
  if (temp_.empty()) {
    if (auto linked = linkUnnamed(); !linked) return linked;
  }
  int closed = close(fd_);
  // Cleared even when close fails, so the destructor cannot close a number that may by then belong
  // to another file.
  fd_ = -1;
  if (closed != 0) return fail(because(requested_));
  if (!temp_.empty() && rename(temp_.c_str(), path_.c_str()) != 0) return fail(because(requested_));
  temp_.clear();
  pendingTemp[0] = '\0';
  int dirFd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    // Makes the new name itself durable. A failure is ignored, as the output is already in place.
    fsync(dirFd);
    close(dirFd);
  }
  return {};
}

std::string ownDirectory() {
  char path[PATH_MAX];
  // readlink adds no closing NUL, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string self(path, static_cast<std::size_t>(n));
  auto slash = self.find_last_of('/');
  return slash == std::string::npos ? std::string{} : self.substr(0, slash);
}

Result<std::unique_ptr<RandomAccessFile>> openHostFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(because(path));
  return std::unique_ptr<RandomAccessFile>(std::make_unique<HostFile>(fd));
}

HostFile::~HostFile() { close(fd_); }

Result<std::size_t> HostFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) {
  for (;;) {
    ssize_t n = pread(fd_, buffer, count, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(std::strerror(errno));
  }
}

std::uint64_t HostFile::size() {
  struct stat st;
  return fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

Result<std::unique_ptr<HostFile>> openText(const std::string& path) {
  struct stat st;
  auto fd = openReadable(path, st);
  if (!fd) return fail(fd.error());
  // A regular file, also one redirected to standard input, is read in place; pread ignores the
  // descriptor's current position.
  if (S_ISREG(st.st_mode)) return std::make_unique<HostFile>(*fd);

  const char* tmpdir = std::getenv("TMPDIR");
  std::string dir = tmpdir && *tmpdir ? tmpdir : "/tmp";
  int spool = open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (spool < 0) {
    std::string reason = "cannot make a temporary file in " + dir + " for " + path + ": " + std::strerror(errno);
    close(*fd);
    return fail(reason);
  }
  // Owns the spool from here on, so a failed copy closes it, and with it the unnamed file goes.
  auto spooled = std::make_unique<HostFile>(spool);
  auto read = readToEnd(*fd, path, [&](std::string_view piece) -> Result<void> {
    for (std::size_t done = 0; done < piece.size();) {
      ssize_t w = write(spool, piece.data() + done, piece.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fail("cannot keep " + path + " in " + dir + ": " + std::strerror(errno));
      done += static_cast<std::size_t>(w);
    }
    return {};
  });
  if (!read) return fail(read.error());
  return spooled;
}

}  // namespace dolv
