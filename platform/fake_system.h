// In-memory System for unit tests: a settable environment and argument list,
// a clock that moves only when the test (or a fake wait) advances it, and a
// record of what the code did: text written to the standard streams, shells
// run, bytes sent to the spooler.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/system.h"

namespace dolv {

class FakeSystem : public System {
 public:
  std::string environmentValue(const std::string& name) override;
  bool environmentHas(const std::string& name) override { return environment.count(name) > 0; }
  std::vector<std::string> arguments() override { return args; }
  std::string ownProgramPath() override { return programPath; }
  std::string programImagePath() override { return imagePath.empty() ? programPath : imagePath; }
  int osMajorVersion() override { return 6; }
  bool outputIsConsole() override { return console; }
  double secondsSinceMidnight() override { return clock; }
  Result<void> writeStdout(std::string_view bytes) override {
    if (!stdoutFailure.empty()) return fail(stdoutFailure);
    out.append(bytes);
    return {};
  }
  void writeStderr(std::string_view bytes) override { err.append(bytes); }
  Result<void> runShell() override;
  Result<std::unique_ptr<OutputFile>> openSpooler(const std::vector<std::string>& argv) override;
  MemoryFigures memoryFigures() override { return memory; }

  void advance(double seconds) { clock += seconds; }

  std::map<std::string, std::string> environment;
  std::vector<std::string> args;
  std::string programPath = "/usr/local/bin/dolv";
  std::string imagePath;  // empty: the program path
  bool console = true;
  double clock = 36000.0;  // 10:00
  std::string out;
  std::string stdoutFailure;  // when set, writing to standard output fails with it
  std::string err;
  int shellsRun = 0;
  std::string shellFailure;  // when set, runShell fails with it
  struct SpoolJob {
    std::vector<std::string> argv;
    std::string bytes;
  };
  std::vector<SpoolJob> spoolJobs;  // committed jobs
  std::string spoolerFailure;       // when set, opening the spooler fails with it
  MemoryFigures memory{123456, 7654321, 65536};
};

}  // namespace dolv
