/*
 * Holds the System calls that do more than return a field: the environment look-up, a shell that
 * is only counted, and a spooler that records its job at commit.
 */
#include "platform/fake_system.h"

namespace dolv {
namespace {

class FakeSpool : public OutputFile {
 public:
  FakeSpool(FakeSystem& system, std::vector<std::string> argv) : system_(system), argv_(std::move(argv)) {}
  Result<void> write(std::string_view bytes) override {
    bytes_.append(bytes);
    return {};
  }
  Result<void> commit() override {
    // A spool destroyed before this leaves no job behind.
    system_.spoolJobs.push_back({argv_, bytes_});
    return {};
  }

 private:
  FakeSystem& system_;
  std::vector<std::string> argv_;
  std::string bytes_;
};

}  // namespace

std::string FakeSystem::environmentValue(const std::string& name) {
  auto it = environment.find(name);
  return it == environment.end() ? std::string() : it->second;
}

Result<void> FakeSystem::runShell() {
  // Counted before the failure test, so failed attempts are included.
  ++shellsRun;
  if (!shellFailure.empty()) return fail(shellFailure);
  return {};
}

Result<std::unique_ptr<OutputFile>> FakeSystem::openSpooler(const std::vector<std::string>& argv) {
  if (!spoolerFailure.empty()) return fail(spoolerFailure);
  return std::unique_ptr<OutputFile>(std::make_unique<FakeSpool>(*this, argv));
}

}  // namespace dolv
