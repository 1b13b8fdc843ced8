// System on a POSIX host. Child programs (the command shell, the print
// spooler) are started with posix_spawn and an argument vector, never through
// a shell command line, so nothing the user or the document supplies can
// change what runs.
#pragma once

#include "platform/system.h"

namespace dolv {

class PosixSystem : public System {
 public:
  // `argc` and `argv` as main received them.
  PosixSystem(int argc, char** argv);

  std::string environmentValue(const std::string& name) override;
  bool environmentHas(const std::string& name) override;
  std::vector<std::string> arguments() override { return arguments_; }
  std::string ownProgramPath() override;
  std::string programImagePath() override { return "/proc/self/exe"; }
  int osMajorVersion() override;
  bool outputIsConsole() override;
  double secondsSinceMidnight() override;
  Result<void> writeStdout(std::string_view bytes) override;
  void writeStderr(std::string_view bytes) override;
  Result<void> runShell() override;
  Result<std::unique_ptr<OutputFile>> openSpooler(const std::vector<std::string>& argv) override;
  MemoryFigures memoryFigures() override;

 private:
  std::string argv0_;
  std::string programPath_;  // the program's own path, once asked
  std::vector<std::string> arguments_;
};

}  // namespace dolv
