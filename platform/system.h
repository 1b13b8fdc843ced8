// The process's contact with the rest of the system apart from files and the
// screen: environment, command line, own program path, clock, the command
// shell, the print spooler, memory figures and the two standard streams.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/result.h"

namespace dolv {

inline constexpr std::string_view kOutputClosed = "the reader of standard output has gone";

struct MemoryFigures {
  std::int64_t heapFree = 0;        // free space inside the allocator's heap
  std::int64_t systemAvailable = 0; // memory available to the system (MemAvailable)
  std::int64_t stackFree = 0;       // stack left below the stack pointer within the limit
};

class System {
 public:
  System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;
  virtual ~System() = default;

  // Value of an environment variable; empty when it is not set.
  virtual std::string environmentValue(const std::string& name) = 0;
  // True when the variable is set (even to the empty string).
  virtual bool environmentHas(const std::string& name) = 0;
  // The program's arguments (without argv[0]).
  virtual std::vector<std::string> arguments() = 0;
  // Full host path of the running program, as the system records it.
  virtual std::string ownProgramPath() = 0;
  // The path to open to read the running program's own file (on Linux
  // /proc/self/exe, which still reaches the file when it was replaced).
  virtual std::string programImagePath() = 0;
  // Major and minor version of the operating system, as the viewer sees it.
  virtual int osMajorVersion() = 0;
  // True when standard output is a terminal.
  virtual bool outputIsConsole() = 0;
  // Seconds since midnight (UTC), with sub-millisecond resolution.
  virtual double secondsSinceMidnight() = 0;

  // Plain output before and after full-screen mode. Writing to standard
  // output fails with the reason, or with kOutputClosed when its reader has
  // gone (a closed pipe), which is no error of the viewer's.
  virtual Result<void> writeStdout(std::string_view bytes) = 0;
  virtual void writeStderr(std::string_view bytes) = 0;

  // Runs the user's command interpreter interactively and waits for it. The
  // caller has put the terminal in its normal mode.
  virtual Result<void> runShell() = 0;
  // Starts `argv` (no shell) with a pipe on its standard input and its own
  // output captured; the bytes written go to it; commit closes the pipe, waits
  // and fails with the program's first line of complaint when it fails.
  virtual Result<std::unique_ptr<OutputFile>> openSpooler(const std::vector<std::string>& argv) = 0;

  virtual MemoryFigures memoryFigures() = 0;
};

}  // namespace dolv
