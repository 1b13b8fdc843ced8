#include "platform/posix_system.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix_io.h"

extern char** environ;

namespace dolv {

namespace {

// The signals a child gets back at their defaults, whatever the viewer did
// with them.
void defaultSignals(posix_spawnattr_t& attr) {
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGWINCH, SIGTERM, SIGHUP, SIGXFSZ, SIGCONT})
    sigaddset(&defaults, s);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

pid_t waitFor(pid_t pid, int& status) {
  while (true) {
    pid_t r = ::waitpid(pid, &status, 0);
    if (r >= 0 || errno != EINTR) return r;
  }
}

// Writes to a pipe whose reader may be gone: EPIPE, not a SIGPIPE death.
int writeToPipe(int fd, std::string_view bytes) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &old);
  int err = writeUnlessQuit(fd, bytes);
  ::sigaction(SIGPIPE, &old, nullptr);
  return err;
}

// The first line a program wrote, printable and without surrounding blanks.
std::string firstLine(int fd) {
  std::string text;
  char buffer[512];
  ::lseek(fd, 0, SEEK_SET);
  while (text.size() < 4096) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (line.find_first_not_of(' ') != std::string::npos) break;
      line.clear();
      continue;
    }
    auto u = static_cast<unsigned char>(c);
    line += (u < 32 || u == 127) ? ' ' : c;
  }
  auto first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  auto last = line.find_last_not_of(' ');
  return line.substr(first, last - first + 1);
}

class SpoolerOutput : public OutputFile {
 public:
  SpoolerOutput(pid_t pid, int input, int errors, std::string name)
      : pid_(pid), input_(input), errors_(errors), name_(std::move(name)) {}
  ~SpoolerOutput() override {
    if (pid_ > 0) {
      // Abandoned job: the spooler must not print a half job.
      ::kill(pid_, SIGTERM);
      (void)finish();
    }
    if (input_ >= 0) ::close(input_);
    if (errors_ >= 0) ::close(errors_);
  }

  Result<void> write(std::string_view bytes) override {
    if (!failure_.empty()) return fail(failure_);
    if (int err = writeToPipe(input_, bytes)) {
      failure_ = err == EPIPE ? name_ + " stopped reading its input" : errnoReason(name_, err);
      if (auto r = finish(); !r) failure_ = r.error();
      return fail(failure_);
    }
    return {};
  }

  Result<void> commit() override {
    if (!failure_.empty()) return fail(failure_);
    return finish();
  }

 private:
  Result<void> finish() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ <= 0) return {};
    int status = 0;
    pid_t r = waitFor(pid_, status);
    pid_ = -1;
    if (r < 0) return fail(errnoReason(name_, errno));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    std::string line = firstLine(errors_);
    if (!line.empty()) return fail(name_ + ": " + line);
    if (WIFSIGNALED(status)) return fail(name_ + " was ended by signal " + std::to_string(WTERMSIG(status)));
    return fail(name_ + " failed with exit status " + std::to_string(WEXITSTATUS(status)));
  }

  pid_t pid_;
  int input_, errors_;
  std::string name_;
  std::string failure_;
};

}  // namespace

PosixSystem::PosixSystem(int argc, char** argv) {
  if (!argv) return;
  if (argc > 0 && argv[0]) argv0_ = argv[0];
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
}

std::string PosixSystem::environmentValue(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

bool PosixSystem::environmentHas(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

// Asked once and kept: the set-up and the document reader both want it.
std::string PosixSystem::ownProgramPath() {
  if (!programPath_.empty()) return programPath_;
  std::string buffer(256, '\0');
  while (true) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return programPath_ = argv0_;
    if (static_cast<std::size_t>(n) < buffer.size()) return programPath_ = buffer.substr(0, static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

int PosixSystem::osMajorVersion() {
  struct utsname u;
  int major = 0;
  if (::uname(&u) == 0) major = static_cast<int>(std::strtol(u.release, nullptr, 10));
  return std::max(3, major);
}

bool PosixSystem::outputIsConsole() { return ::isatty(1) == 1; }

double PosixSystem::secondsSinceMidnight() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Midnight in UTC: the clock only times waits and the mouse repeat, and the
  // time zone would cost a read of its file and bring the C library's time
  // zone and scanf code into the static viewer.
  return static_cast<double>(now.tv_sec % 86400) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A closed pipe (`dolv | head`) ends the output quietly.
Result<void> PosixSystem::writeStdout(std::string_view bytes) {
  int err = writeToPipe(1, bytes);
  if (err == EPIPE) return fail(std::string(kOutputClosed));
  if (err != 0) return fail(errnoReason("standard output", err));
  return {};
}

void PosixSystem::writeStderr(std::string_view bytes) { writeToPipe(2, bytes); }

Result<void> PosixSystem::runShell() {
  std::string shell = environmentValue("SHELL");
  if (shell.empty()) shell = "/bin/sh";
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  defaultSignals(attr);
  char* argv[] = {shell.data(), nullptr};

  // As system() does: the shell owns Ctrl-C and Ctrl-\ while it runs.
  struct sigaction ignore {}, oldInt {}, oldQuit {}, oldTstp {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  ::sigaction(SIGTSTP, &ignore, &oldTstp);
  // The shell talks to the terminal, not to what the viewer's own standard
  // input or output were redirected to (`dolv < /dev/null` would give a shell
  // that reads end of file and exits at once).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0)
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_adddup2(&actions, tty, fd);
  pid_t pid = 0;
  int err = ::posix_spawn(&pid, shell.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (tty >= 0) ::close(tty);
  int status = 0;
  if (err == 0) waitFor(pid, status);
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  ::sigaction(SIGTSTP, &oldTstp, nullptr);
  if (err != 0) return fail(errnoReason("cannot start the command interpreter " + shell, err));
  return {};
}

Result<std::unique_ptr<OutputFile>> PosixSystem::openSpooler(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty()) return fail("no print spooler is named");
  const std::string& name = args[0];
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return fail(errnoReason(name, errno));
  // Its complaints go to an unnamed file, not a pipe, so a talkative spooler
  // can never block while the viewer is still writing to it.
  FILE* errors = std::tmpfile();
  if (!errors) {
    int err = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return fail(errnoReason(name, err));
  }
  int errorFd = ::dup(fileno(errors));
  std::fclose(errors);
  if (errorFd >= 0) ::fcntl(errorFd, F_SETFD, FD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errorFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  defaultSignals(attr);

  std::vector<char*> argv;
  std::vector<std::string> copies = args;
  argv.reserve(copies.size() + 1);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int err = ::posix_spawnp(&pid, name.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipeFds[0]);
  if (err != 0) {
    ::close(pipeFds[1]);
    if (errorFd >= 0) ::close(errorFd);
    if (err == ENOENT) return fail("cannot start " + name + ": the program is not installed");
    return fail(errnoReason("cannot start " + name, err));
  }
  return std::unique_ptr<OutputFile>(new SpoolerOutput(pid, pipeFds[1], errorFd, name));
}

namespace {

// The whole of a small file such as /proc/meminfo (no streams: their static
// set-up would cost every start of the viewer); empty on an error.
std::string readSmallFile(const char* path) {
  std::string text;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace

MemoryFigures PosixSystem::memoryFigures() {
  MemoryFigures m;
  struct mallinfo2 info = ::mallinfo2();
  m.heapFree = static_cast<std::int64_t>(info.fordblks);

  const std::string meminfo = readSmallFile("/proc/meminfo");
  if (auto at = meminfo.find("MemAvailable:"); at != std::string::npos) {
    m.systemAvailable = std::strtoll(meminfo.c_str() + at + 13, nullptr, 10) * 1024;
  }

  // The stack grows down from the top of the [stack] mapping; what is left is
  // the limit less what lies between that top and the current frame.
  struct rlimit limit {};
  std::int64_t max = 8 << 20;
  if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    max = static_cast<std::int64_t>(limit.rlim_cur);
  else if (limit.rlim_cur == RLIM_INFINITY)
    max = INT32_MAX;
  const std::string maps = readSmallFile("/proc/self/maps");
  volatile char here = 0;
  auto sp = reinterpret_cast<std::uintptr_t>(&here);
  for (std::size_t start = 0; start < maps.size();) {
    std::size_t end = maps.find('\n', start);
    if (end == std::string::npos) end = maps.size();
    unsigned long low = 0, high = 0;
    char* dash = nullptr;
    low = std::strtoul(maps.c_str() + start, &dash, 16);
    if (*dash == '-') high = std::strtoul(dash + 1, nullptr, 16);
    if (sp >= low && sp < high) {
      std::int64_t used = static_cast<std::int64_t>(high - sp);
      m.stackFree = std::max<std::int64_t>(0, max - used);
      break;
    }
    start = end + 1;
  }
  return m;
}

}  // namespace dolv
