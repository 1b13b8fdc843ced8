// The signals of a terminal the viewer has changed, and the emergency restore.
// Every signal whose default action ends the process puts the terminal back
// first. The ones sent from outside (INT, TERM, HUP, QUIT, USR1, ALRM, ...)
// only record themselves, and the terminal's next wait acts on them (restore,
// then the signal again, so the shell sees 128 + n); a write to a file or
// device gives up when one interrupts it. The ones a fault raises (SEGV, BUS,
// FPE, ILL, ABRT, TRAP, SYS) write the precomputed restore string and put the
// saved terminal modes back from the handler itself. SIGXFSZ stays ignored,
// so a copy past the file size limit fails with EFBIG instead.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>
#include <utility>
#include <vector>

namespace dolv {

// What the handlers recorded and the next wait has not acted on yet.
struct PendingSignals {
  int quit = 0;  // the quit signal, 0: none
  bool stop = false;
  bool continued = false;
  bool resized = false;
};
PendingSignals pendingSignals();
// Forgets every recorded signal (a fresh full screen or key wait).
void clearPendingSignals();
void clearStop();
void clearContinued();
void clearResized();
bool anySignalPending();

// End of file or an I/O error on the terminal: its window closed, perhaps
// while SIGHUP is ignored (nohup). Recorded as a hang-up, so the viewer
// ends as SIGHUP would have ended it instead of reading the same end for ever.
void noteTerminalGone();

// The read end of the wake-up pipe, -1 when none could be made (no
// descriptor left). Every handler that records a signal also writes a byte
// to it, so a wait that sleeps on it beside the terminal wakes for a signal
// that came after the wait looked at the flags, just before it slept, and
// the signal mask need not change around every sleep. Made when our
// handlers are first installed, and kept for the life of the process.
int wakeDescriptor();
// Empties the wake-up pipe: its bytes only say "look at the flags".
void drainWake();

// The signals a wait without the wake-up pipe lets in only while it sleeps,
// so that none can slip in between the look at the flags and the sleep.
const sigset_t& waitSignals();

// Every signal held back for the life of the object, then the mask as it was.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t old_;
};

// Our handlers, and the actions they replaced put back at the end. A signal
// the parent told us to ignore (nohup, a background job) stays ignored.
class SignalSet {
 public:
  SignalSet() = default;
  SignalSet(const SignalSet&) = delete;
  SignalSet& operator=(const SignalSet&) = delete;
  ~SignalSet() { restore(); }

  // Full screen: the quit signals, Ctrl-Z, resume, resize, the fatal
  // signals, and SIGPIPE ignored (a reader that went away gives EPIPE,
  // reported like any failed write, and the viewer goes on).
  void installFullScreen();
  // A key wait in plain mode: the quit signals and Ctrl-Z.
  void installPlainWait();
  void restore();

 private:
  void install(int signal, void (*handler)(int));
  std::vector<std::pair<int, struct sigaction>> saved_;
};

// The emergency restore: `bytes` are written to `fd` and `modes` set there
// by a fatal-signal handler while armed. Set it disarmed; the string may be
// of any length, and between these calls nothing can write over it (its
// pages are read-only).
void setEmergencyRestore(int fd, const struct termios& modes);
void setEmergencyRestore(const std::string& bytes, bool armed);
void armEmergencyRestore(bool armed);

// Ends the process by `signal` as if no handler had been there.
[[noreturn]] void dieBy(int signal);
// Stops the process as Ctrl-Z would without our handler; returns on SIGCONT.
void stopAsCtrlZ();

}  // namespace dolv
