#include "tools/host_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dolv {
namespace {

std::string because(const std::string& path) { return path + ": " + std::strerror(errno); }

// The temporary output, removed should a signal end the run half-way.
char pendingTemp[PATH_MAX + 32];

void removePendingTemp(int signal) {
  if (pendingTemp[0] != '\0') unlink(pendingTemp);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

class HostFile : public RandomAccessFile {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override { close(fd_); }
  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    for (;;) {
      ssize_t n = pread(fd_, buffer, count, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return fail(std::strerror(errno));
    }
  }
  std::uint64_t size() override {
    struct stat st;
    return fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  }

 private:
  int fd_;
};

}  // namespace

Result<std::string> readWholeFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(because(path));
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) errno = EISDIR;
    std::string reason = because(path);
    close(fd);
    return fail(reason);
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string reason = because(path);
      close(fd);
      return fail(reason);
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

long long modificationTime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : -1;
}

Result<void> writeExecutableAtomically(const std::string& requested, const std::string& bytes) {
  std::string path = requested;
  char resolved[PATH_MAX];
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(path.c_str(), resolved)) path = resolved;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return fail(requested + ": not a regular file");

  auto slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "/." + base + ".XXXXXX";
  if (temp.size() >= sizeof pendingTemp) return fail(requested + ": the name is too long");

  mode_t mask = umask(0);
  umask(mask);
  std::strcpy(pendingTemp, temp.c_str());
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, removePendingTemp);
  int fd = mkostemp(pendingTemp, O_CLOEXEC);
  if (fd < 0) {
    std::string reason = "cannot create a temporary file in " + dir + ": " + std::strerror(errno);
    pendingTemp[0] = '\0';
    return fail(reason);
  }
  temp = pendingTemp;
  auto failWith = [&](const std::string& reason) -> Result<void> {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    pendingTemp[0] = '\0';
    return fail(reason);
  };
  if (fchmod(fd, 0755 & ~mask) != 0) return failWith(because(temp));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failWith(because(requested));
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) return failWith(because(requested));
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return failWith(because(requested));
  if (rename(temp.c_str(), path.c_str()) != 0) return failWith(because(requested));
  pendingTemp[0] = '\0';
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return {};
}

std::string ownDirectory() {
  char path[PATH_MAX];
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

}  // namespace dolv
