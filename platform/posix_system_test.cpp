/*
 * Exercises PosixSystem against the real host, with short shell scripts in a temporary directory
 * standing in for the print spooler and the command shell. The scripts record what reached them or
 * fail in a chosen way, and the tests compare those records and the exact reason texts. Spooler
 * tests open, write and then commit, because commit closes the pipe and collects the outcome.
 */
#include "platform/posix_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dolv {
namespace {

namespace fs = std::filesystem;

class PosixSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/dolv-sys-test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // With an error code remove_all does not throw, so a failed cleanup cannot fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A small program standing in for the print spooler.
  std::string script(const std::string& name, const std::string& body) {
    std::string p = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement; a script still open for writing
    // could not be executed.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
    return p;
  }
  std::string get(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
  char arg0_[16] = "platform_tests";
  char* argv_[2] = {arg0_, nullptr};
  // Declared after argv_, which must be initialised before the constructor reads it.
  PosixSystem system_{1, argv_};
};

TEST_F(PosixSystemTest, SpoolerGetsTheBytesAndItsArgumentsUnchanged) {
  std::string out = dir_ + "/printed";
  std::string spooler = script("lp", "printf '%s\\n' \"$2\" > \"$1.args\"; cat > \"$1\"; echo 'request id is lp-1'");
  std::string bytes;
  // Every byte value, NUL and line ends included, must pass through the pipe unaltered.
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  auto job = system_.openSpooler({spooler, out, "; $(touch PWNED) `id`"});
  ASSERT_TRUE(job) << job.error();
  ASSERT_TRUE((*job)->write(bytes));
  ASSERT_TRUE((*job)->commit());
  EXPECT_EQ(get(out), bytes);
  EXPECT_EQ(get(out + ".args"), "; $(touch PWNED) `id`\n");
  // A shell would have run the touch in the current directory, hence the relative name.
  EXPECT_FALSE(fs::exists("PWNED"));
}

TEST_F(PosixSystemTest, SpoolerFailuresGiveOneLineReasons) {
  // The first case prints an empty line before its complaint, so the reason must skip blank lines.
  const struct {
    const char* name;
    std::string body;
    std::string reason;  // after the spooler's name
  } cases[] = {
      {"complaint", "cat > /dev/null; echo '' >&2; echo 'lp: Error - No default destination.' >&2; exit 1",
       ": lp: Error - No default destination."},
      {"exit status", "cat > /dev/null; exit 3", " failed with exit status 3"},
      {"killed", "kill -9 $$", " was ended by signal 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string spooler = script("lp", c.body);
    auto job = system_.openSpooler({spooler});
    ASSERT_TRUE(job) << job.error();
    (void)(*job)->write("page\f");
    // The killed script reads nothing, so the write may already have failed; commit must still
    // give the reason.
    auto r = (*job)->commit();
    EXPECT_EQ(r.error(), spooler + c.reason);
  }
}

TEST_F(PosixSystemTest, SpoolerThatStopsReadingDoesNotKillTheViewer) {
  std::string spooler = script("lp", "echo 'lp: out of paper' >&2; exit 1");
  auto job = system_.openSpooler({spooler});
  ASSERT_TRUE(job);
  Result<void> r;
  // Up to 64 x 65536 bytes (4 MiB) overfill the pipe, so a write must meet the closed end and
  // return the reason itself.
  for (int i = 0; i < 64 && r; ++i) r = (*job)->write(std::string(65536, 'x'));
  EXPECT_EQ(r.error(), spooler + ": lp: out of paper");
}

TEST_F(PosixSystemTest, MissingSpoolerIsReported) {
  auto job = system_.openSpooler({"dolv-no-such-spooler"});
  ASSERT_FALSE(job);
  EXPECT_EQ(job.error(), "cannot start dolv-no-such-spooler: the program is not installed");
}

TEST_F(PosixSystemTest, ShellRunsAsTheUserSetIt) {
  std::string marker = dir_ + "/ran";
  std::string shell = script("shell", "echo \"$#\" > " + marker);
  std::string old = system_.environmentValue("SHELL");
  ::setenv("SHELL", shell.c_str(), 1);
  auto r = system_.runShell();
  ::setenv("SHELL", "/no/such/shell", 1);
  auto missing = system_.runShell();
  ::setenv("SHELL", old.c_str(), 1);
  // Checked only once SHELL is restored, since a failed ASSERT leaves the test at once.
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(get(marker), "0\n");
  EXPECT_EQ(missing.error(), "cannot start the command interpreter /no/such/shell: No such file or directory");
}

TEST_F(PosixSystemTest, HostFacts) {
  EXPECT_EQ(fs::path(system_.ownProgramPath()).filename(), "platform_tests");
  EXPECT_GE(system_.osMajorVersion(), 3);
  double t = system_.secondsSinceMidnight();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 86400.0);
  MemoryFigures m = system_.memoryFigures();
  EXPECT_GT(m.systemAvailable, 0);
  EXPECT_GT(m.stackFree, 0);
  EXPECT_GE(m.heapFree, 0);
  EXPECT_TRUE(system_.arguments().empty());
}

}  // namespace
}  // namespace dolv
