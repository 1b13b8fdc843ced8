#include "terminal/tty_signals.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/posix_io.h"

namespace dolv {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

const std::vector<int>& quitSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> s = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                          SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
#ifdef SIGSTKFLT
    s.push_back(SIGSTKFLT);
#endif
    for (int r = SIGRTMIN; r <= SIGRTMAX; ++r) s.push_back(r);
    return s;
  }();
  return signals;
}

volatile sig_atomic_t gStopRequested = 0;
volatile sig_atomic_t gContinued = 0;
volatile sig_atomic_t gResized = 0;

// Everything a fatal-signal handler needs, prepared in advance so the
// handler only calls write and tcsetattr. The terminal, its modes and the
// restore string live in pages of their own that are read-only except
// while setEmergencyRestore changes them: no stray write anywhere in the
// process (the very fault a handler may be called for) can change them.
volatile sig_atomic_t gEmergencyArmed = 0;
struct Restore {
  int fd = -1;
  struct termios modes {};
  std::size_t length = 0;  // of the restore string, which follows the record
};
char* restoreBytes(Restore* r) { return reinterpret_cast<char*>(r + 1); }
Restore* gRestore = nullptr;
std::size_t gRestoreSize = 0;  // the bytes mapped

// Makes the pages writable (with room for `length` bytes of restore
// string), or read-only again. False when no pages could be had: the
// emergency restore then stays disarmed.
bool openRestore(std::size_t length) {
  const std::size_t need = sizeof(Restore) + length;
  if (gRestore && need <= gRestoreSize) return ::mprotect(gRestore, gRestoreSize, PROT_READ | PROT_WRITE) == 0;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t size = (need + page - 1) / page * page;
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return false;
  auto* fresh = new (pages) Restore;
  if (gRestore) {
    ::mprotect(gRestore, gRestoreSize, PROT_READ);
    fresh->fd = gRestore->fd;
    fresh->modes = gRestore->modes;
    ::munmap(gRestore, gRestoreSize);
  }
  gRestore = fresh;
  gRestoreSize = size;
  return true;
}

void closeRestore() { ::mprotect(gRestore, gRestoreSize, PROT_READ); }

// Both ends non-blocking: a handler never waits on a full pipe (one byte
// there is as good as many), and the drain stops when it is empty.
int gWakeRead = -1;
volatile sig_atomic_t gWakeWrite = -1;

void openWakePipe() {
  static bool tried = false;
  if (tried) return;
  tried = true;
  int ends[2];
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
  gWakeRead = ends[0];
  gWakeWrite = ends[1];
}

// After the flag is set, so a wait that sees the byte also sees the flag.
// The write may change errno under the code the signal interrupted.
void wake() {
  if (gWakeWrite < 0) return;
  const int saved = errno;
  const char byte = 0;
  ssize_t ignored = ::write(gWakeWrite, &byte, 1);
  (void)ignored;
  errno = saved;
}

void onQuit(int signal) {
  gPendingQuit = signal;
  wake();
}
void onStop(int) {
  gStopRequested = 1;
  wake();
}
void onContinue(int) {
  gContinued = 1;
  wake();
}
void onResize(int) {
  gResized = 1;
  wake();
}

void onFatal(int signal) {
  if (gEmergencyArmed && gRestore) {
    gEmergencyArmed = 0;
    ssize_t ignored = ::write(gRestore->fd, restoreBytes(gRestore), gRestore->length);
    (void)ignored;
    ::tcsetattr(gRestore->fd, TCSANOW, &gRestore->modes);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

PendingSignals pendingSignals() {
  return PendingSignals{gPendingQuit, gStopRequested != 0, gContinued != 0, gResized != 0};
}

void clearPendingSignals() {
  gPendingQuit = 0;
  gStopRequested = 0;
  gContinued = 0;
  gResized = 0;
}

void clearStop() { gStopRequested = 0; }
void clearContinued() { gContinued = 0; }
void clearResized() { gResized = 0; }

bool anySignalPending() { return gPendingQuit || gStopRequested || gContinued || gResized; }

void noteTerminalGone() {
  if (!gPendingQuit) gPendingQuit = SIGHUP;
}

int wakeDescriptor() { return gWakeRead; }

void drainWake() {
  char bytes[64];
  while (::read(gWakeRead, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes)) {
  }
}

const sigset_t& waitSignals() {
  // Made once: a wait comes with every key.
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    for (int signal : quitSignals()) sigaddset(&s, signal);
    sigaddset(&s, SIGTSTP);
    sigaddset(&s, SIGCONT);
    sigaddset(&s, SIGWINCH);
    return s;
  }();
  return set;
}

HeldSignals::HeldSignals() {
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &old_);
}

HeldSignals::~HeldSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

// Installed while a HeldSignals is alive: an ignored signal gets its old
// action back at once, and one held back meanwhile is then discarded, never
// seen by our handler.
void SignalSet::installFullScreen() {
  openWakePipe();
  HeldSignals held;
  for (int s : quitSignals()) install(s, onQuit);
  install(SIGPIPE, nullptr);
  install(SIGTSTP, onStop);
  install(SIGCONT, onContinue);
  install(SIGWINCH, onResize);
  for (int s : kFatalSignals) install(s, onFatal);
}

void SignalSet::installPlainWait() {
  openWakePipe();
  HeldSignals held;
  for (int s : quitSignals()) install(s, onQuit);
  install(SIGTSTP, onStop);
}

void SignalSet::install(int signal, void (*handler)(int)) {
  struct sigaction action {
  }, old{};
  action.sa_handler = handler ? handler : SIG_IGN;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read or write must return and look at the flags
  if (::sigaction(signal, &action, &old) != 0) return;
  // One system call for the usual case; an ignored signal stays ignored.
  if (old.sa_handler == SIG_IGN && handler != onFatal && handler) {
    ::sigaction(signal, &old, nullptr);
    return;
  }
  saved_.push_back({signal, old});
}

void SignalSet::restore() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) ::sigaction(it->first, &it->second, nullptr);
  saved_.clear();
}

void setEmergencyRestore(int fd, const struct termios& modes) {
  gEmergencyArmed = 0;
  if (!openRestore(0)) return;
  gRestore->fd = fd;
  gRestore->modes = modes;
  closeRestore();
}

// Disarmed meanwhile, so no handler can read the pages while they change.
void setEmergencyRestore(const std::string& bytes, bool armed) {
  gEmergencyArmed = 0;
  if (!openRestore(bytes.size())) return;
  if (!bytes.empty()) std::memcpy(restoreBytes(gRestore), bytes.data(), bytes.size());
  gRestore->length = bytes.size();
  closeRestore();
  gEmergencyArmed = armed;
}

void armEmergencyRestore(bool armed) { gEmergencyArmed = armed && gRestore; }

[[noreturn]] void dieBy(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void stopAsCtrlZ() {
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  ::sigaction(SIGTSTP, &ours, nullptr);
  gContinued = 0;
}

}  // namespace dolv
