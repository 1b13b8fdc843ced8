// The copy path into real destinations on the real disk: writeLines over
// PosixFileSystem, the document and the screen on the fakes. A copy that fails
// (disk full, file too large, no permission, a read-only file system, a
// directory) must leave the destination byte for byte and mode for mode as it
// was, with no temporary file beside it; a link is kept and its target
// replaced; a device is written, never replaced. Printing starts the real
// spooler, here a script first on PATH, with a fixed argument vector: no
// printer port, file name or document text can make anything else run.
//
// Tests that need root (mounting a small file system, becoming another user)
// skip with a message when they cannot.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/file_spec.h"
#include "ops/disk_viewer_testing.h"
#include "ops/copy.h"
#include "ops/viewer.h"
#include "platform/fake_file_system.h"
#include "platform/fake_system.h"
#include "platform/fake_terminal.h"
#include "platform/posix_file_system.h"
#include "platform/posix_system.h"
#include "screen/console.h"
#include "screen/document_testing.h"

namespace dolv {
namespace {

// The state of a destination that a failed copy must not change.
struct Snapshot {
  std::string content;
  mode_t mode = 0;
  std::set<std::string> names;  // of its directory
};

Snapshot snapshot(const std::string& path, const std::string& dir) {
  Snapshot s;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) s.mode = st.st_mode;
  s.content = S_ISDIR(st.st_mode) ? "<directory>" : readFile(path);
  s.names = listing(dir);
  return s;
}

void expectUnchanged(const Snapshot& before, const std::string& path, const std::string& dir) {
  Snapshot after = snapshot(path, dir);
  EXPECT_EQ(after.content, before.content) << path;
  EXPECT_EQ(after.mode, before.mode) << path;
  EXPECT_EQ(after.names, before.names) << dir;  // nothing left beside it
}

bool canMount() { return ::geteuid() == 0; }

class SafeOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/DSXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ::chmod(dir_.c_str(), 0755);  // another user must reach the files inside
  }
  void TearDown() override {
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
    removeTree(dir_);
  }

  static void removeTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      ::chmod(path.c_str(), 0755);
      for (const auto& n : listing(path)) removeTree(path + "/" + n);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }

  // A 64 KiB tmpfs at DIR/SMALL; false (and the test skipped) when mounting
  // is not permitted here.
  bool mountSmall(const std::string& at) {
    ::mkdir(at.c_str(), 0755);
    if (!canMount() || ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) return false;
    mounted_ = at;
    return true;
  }

  std::string dir_;
  std::string mounted_;
};

// Runs `copy` in a child process after `prepare` (a resource limit, another
// user), so that neither leaks into the test program. Returns the child's
// status row and beeps as "beeps|row"; "" when the child failed to report.
std::string inChild(const std::function<bool()>& prepare, const std::function<std::string()>& copy) {
  int fds[2];
  if (::pipe(fds) != 0) return "";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string report = prepare() ? copy() : "prepare failed";
    ssize_t ignored = ::write(fds[1], report.data(), report.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child status " + std::to_string(status);
  return report;
}

std::string copyReport(DiskViewer& v, const std::string& target, char mode) {
  v.copyTo(target, mode);
  return std::to_string(v.terminal.beeps) + "|" + v.statusRow();
}

TEST_F(SafeOutput, DiskFullLeavesTheFileAsItWas) {
  const std::string small = dir_ + "/SMALL";
  if (!mountSmall(small)) GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (needs root)";
  const std::string target = small + "/OUT.TXT";
  for (const char* mode : {"O", "A", "new"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    ::unlink(target.c_str());
    if (mode[0] != 'n') writeFile(target, "the old contents\r\n", 0640);
    Snapshot before = snapshot(target, small);
    DiskViewer v(manyLines(2000));  // about 120 KB
    v.copyTo(target, mode[0] == 'A' ? 'A' : 'O');
    EXPECT_EQ(v.terminal.beeps, 1);
    EXPECT_NE(v.statusRow().find("No space left on device"), std::string::npos) << v.statusRow();
    expectUnchanged(before, target, small);
  }
}

TEST_F(SafeOutput, FileTooLargeLeavesTheFileAsItWas) {
  const std::string target = dir_ + "/OUT.TXT";
  for (char mode : {'O', 'A'}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    writeFile(target, "the old contents\r\n", 0604);
    Snapshot before = snapshot(target, dir_);
    std::string report = inChild(
        [] {
          std::signal(SIGXFSZ, SIG_IGN);
          struct rlimit limit{1000, 1000};
          return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] {
          DiskViewer v(manyLines(200));
          return copyReport(v, target, mode);
        });
    EXPECT_EQ(report.substr(0, 2), "1|") << report;
    EXPECT_NE(report.find("File too large"), std::string::npos) << report;
    expectUnchanged(before, target, dir_);
  }
}

// As an unprivileged user: a writable file in a directory the user may not
// write (no temporary file can be made), and the user's own read-only file in
// a directory the user may write (a rename would replace it; cp refuses).
TEST_F(SafeOutput, PermissionDeniedLeavesTheFileAsItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the copy as user 65534";
  const uid_t nobody = 65534;
  const std::string locked = dir_ + "/LOCKED", own = dir_ + "/OWN";
  ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
  ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0);
  const struct {
    const char* name;
    std::string dir;
    mode_t mode;
    bool owned;
    std::string reason;
  } cases[] = {
      // The reason itself lies past the 80 columns of the status row here.
      {"directory not writable", locked, 0666, false, "Permission denied"},
      {"own read-only file", own, 0444, true, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = c.dir + "/OUT.TXT";
    writeFile(target, "the old contents\r\n", c.mode);
    if (c.owned) {
      ASSERT_EQ(::chown(target.c_str(), nobody, nobody), 0);
    }
    Snapshot before = snapshot(target, c.dir);
    for (char mode : {'O', 'A'}) {
      if (mode == 'A' && c.mode == 0666) continue;  // appending to a writable file is allowed
      SCOPED_TRACE(std::string("mode ") + mode);
      std::string report = inChild(
          [&] { return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0; },
          [&] {
            DiskViewer v(manyLines(5));
            return copyReport(v, target, mode);
          });
      EXPECT_EQ(report.substr(0, 2), "1|") << report;
      EXPECT_NE(report.find(c.reason), std::string::npos) << report;
      expectUnchanged(before, target, c.dir);
    }
  }
}

// The user's own write-only file (mode 0200) exists though it cannot be
// read: the dialog asks before it replaces it, as an unprivileged user.
TEST_F(SafeOutput, WriteOnlyFileIsAskedAbout) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the copy as user 65534";
  const uid_t nobody = 65534;
  const std::string own = dir_ + "/OWN", target = own + "/Secret.txt";
  ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
  ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0);
  writeFile(target, "the old contents\r\n", 0200);
  ASSERT_EQ(::chown(target.c_str(), nobody, nobody), 0);
  Snapshot before = snapshot(target, own);
  for (const char* answer : {"\x1b", "a"}) {
    SCOPED_TRACE(answer);
    std::string report =
        inChild([&] { return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0; },
                [&] {
                  DiskViewer v(manyLines(2));
                  v.terminal.text("f").text(target).key("\r").text(answer);
                  copyDialog(v.viewer, "COPY");
                  return v.row(4) + "|" + v.statusRow();
                });
    EXPECT_EQ(report.substr(0, report.find('|')), "File already exists (A=append, O=overwrite, Esc=stop)?");
    if (*answer == 'a') {
      EXPECT_EQ(report.substr(report.find('|') + 1), "Copying " + std::to_string(2 * 58 + 1) + " bytes to " + target);
      struct stat st;
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_size, 18 + 2 * 58 + 1);
    } else {
      expectUnchanged(before, target, own);
    }
  }
}

// A printer port that names a regular file (a /PORT= in an init file in
// the current directory, say) is appended to by an eject, never emptied.
TEST_F(SafeOutput, EjectAppendsToAPortThatIsAFile) {
  const std::string port = dir_ + "/Printer.out";
  writeFile(port, "earlier output|", 0644);
  DiskViewer v(manyLines(2));
  v.viewer.settings.printerPort = port;
  ejectPage(v.viewer);
  ejectPage(v.viewer);
  EXPECT_EQ(v.terminal.beeps, 0) << v.statusRow();
  EXPECT_EQ(readFile(port), "earlier output|\x0c\r\n\x0c\r\n");
  EXPECT_EQ(listing(dir_), (std::set<std::string>{"Printer.out"}));
}

TEST_F(SafeOutput, ReadOnlyFileSystemLeavesTheFileAsItWas) {
  const std::string small = dir_ + "/SMALL";
  if (!mountSmall(small)) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  const std::string target = small + "/OUT.TXT";
  writeFile(target, "the old contents\r\n", 0644);
  if (::mount("tmpfs", small.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") != 0)
    GTEST_SKIP() << "cannot remount the tmpfs read-only here";
  Snapshot before = snapshot(target, small);
  for (char mode : {'O', 'A'}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    DiskViewer v(manyLines(5));
    v.copyTo(target, mode);
    EXPECT_EQ(v.terminal.beeps, 1);
    EXPECT_NE(v.statusRow().find("Read-only file system"), std::string::npos) << v.statusRow();
    expectUnchanged(before, target, small);
  }
}

TEST_F(SafeOutput, DirectoryIsRefused) {
  const std::string target = dir_ + "/SUB";
  ASSERT_EQ(::mkdir(target.c_str(), 0750), 0);
  writeFile(target + "/INSIDE.TXT", "inside\n", 0644);
  for (char mode : {'O', 'A'}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    Snapshot before = snapshot(target, dir_);
    std::set<std::string> inside = listing(target);
    DiskViewer v(manyLines(5));
    v.copyTo(target, mode);
    EXPECT_EQ(v.terminal.beeps, 1);
    EXPECT_NE(v.statusRow().find("Is a directory"), std::string::npos) << v.statusRow();
    expectUnchanged(before, target, dir_);
    EXPECT_EQ(listing(target), inside);
    EXPECT_EQ(readFile(target + "/INSIDE.TXT"), "inside\n");
  }
}

TEST_F(SafeOutput, OverwriteKeepsTheModeAndLeavesNoTemporary) {
  const std::string target = dir_ + "/OUT.TXT";
  writeFile(target, "the old contents\r\n", 0640);
  DiskViewer v(manyLines(50));
  v.copyTo(target, 'O');
  EXPECT_EQ(v.terminal.beeps, 0) << v.statusRow();
  EXPECT_EQ(readFile(target), v.allLines());
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(listing(dir_), (std::set<std::string>{"OUT.TXT"}));
}

TEST_F(SafeOutput, SymbolicLinkIsKeptAndItsTargetReplaced) {
  const std::string real = dir_ + "/REAL.TXT", link = dir_ + "/LINK.TXT";
  writeFile(real, "the old contents\r\n", 0604);
  ASSERT_EQ(::symlink("REAL.TXT", link.c_str()), 0);
  DiskViewer v(manyLines(20));
  v.copyTo(link, 'O');
  EXPECT_EQ(v.terminal.beeps, 0) << v.statusRow();
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  char to[64] = {};
  ASSERT_GT(::readlink(link.c_str(), to, sizeof to - 1), 0);
  EXPECT_STREQ(to, "REAL.TXT");
  EXPECT_EQ(readFile(real), v.allLines());
  ASSERT_EQ(::lstat(real.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(listing(dir_), (std::set<std::string>{"LINK.TXT", "REAL.TXT"}));
}

// A device is opened and written in place: /dev/null stays the same
// character device and nothing appears beside it; /dev/full reports a full
// disk in one line.
TEST(SafeOutputDevices, DeviceIsWrittenNeverReplaced) {
  struct stat before, after;
  ASSERT_EQ(::lstat("/dev/null", &before), 0);
  std::set<std::string> devices = listing("/dev");
  for (char mode : {'O', 'A'}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    DiskViewer v(manyLines(300));
    v.copyTo("/dev/null", mode);
    EXPECT_EQ(v.terminal.beeps, 0) << v.statusRow();
    ASSERT_EQ(::lstat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
  for (const auto& name : listing("/dev")) EXPECT_FALSE(name.rfind(".null.", 0) == 0) << name;
  if (::access("/dev/full", W_OK) == 0) {
    DiskViewer v(manyLines(300));
    v.copyTo("/dev/full", 'O');
    EXPECT_EQ(v.terminal.beeps, 1);
    EXPECT_NE(v.statusRow().find("No space left on device"), std::string::npos) << v.statusRow();
    struct stat full;
    ASSERT_EQ(::lstat("/dev/full", &full), 0);
    EXPECT_TRUE(S_ISCHR(full.st_mode));
  }
}

// Printing runs `lp` from PATH with a fixed argument vector and the bytes on
// its standard input. Shell syntax in the document, the printer port or a
// file name is only ever data: no file PWNED appears.
class NoShell : public SafeOutput {
 protected:
  void SetUp() override {
    SafeOutput::SetUp();
    if (HasFatalFailure()) return;
    char* cwd = ::getcwd(nullptr, 0);
    oldCwd_ = cwd ? cwd : "/";
    std::free(cwd);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    hadPath_ = path != nullptr;
    ASSERT_EQ(::mkdir((dir_ + "/BIN").c_str(), 0755), 0);
    // Records its arguments one to a line, then its standard input.
    writeFile(dir_ + "/BIN/lp",
              "#!/bin/sh\n"
              "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir_ + "/ARGV'\n"
              "cat > '" + dir_ + "/STDIN'\n",
              0755);
    ASSERT_EQ(::setenv("PATH", (dir_ + "/BIN:" + oldPath_).c_str(), 1), 0);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    if (!oldCwd_.empty()) (void)::chdir(oldCwd_.c_str());
    if (hadPath_) ::setenv("PATH", oldPath_.c_str(), 1);
    SafeOutput::TearDown();
  }

  // Any file or directory called PWNED, in any letter case, under `root`.
  static bool pwnedUnder(const std::string& root) {
    for (const auto& name : listing(root)) {
      std::string upper;
      for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (upper == "PWNED") return true;
      struct stat st;
      if (::lstat((root + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && pwnedUnder(root + "/" + name))
        return true;
    }
    return false;
  }

  std::string oldCwd_, oldPath_;
  bool hadPath_ = false;
};

TEST_F(NoShell, SpoolerGetsTheFixedArgumentsAndTheBytes) {
  DiskViewer v({"$(touch PWNED)", "; touch PWNED", "`touch PWNED`", "| touch PWNED &&", std::string("\0\x1b\xff", 3)});
  Settings& s = v.viewer.settings;
  s.narrowInit = "$(touch PWNED)";
  s.fullTrailer = "; touch PWNED\n";
  s.printerPort = "LPT1:";
  writeLines(v.viewer, 1, v.viewer.document.lineCount, "LPT1:", 'A');
  EXPECT_EQ(v.terminal.beeps, 0) << v.statusRow();
  // The script sees its own path as $0; argv[1] on are the fixed arguments.
  EXPECT_EQ(readFile(dir_ + "/ARGV"), dir_ + "/BIN/lp\n-s\n-o\nraw\n");
  EXPECT_EQ(readFile(dir_ + "/STDIN"), "$(touch PWNED)" + v.allLines() + "; touch PWNED\n");
  EXPECT_FALSE(pwnedUnder(dir_));
}

TEST_F(NoShell, HostileNamesRunNothing) {
  const std::string names[] = {"$(touch PWNED)", "; touch PWNED", "`touch PWNED`", "x; touch PWNED;",
                               "$(touch PWNED):", "; touch PWNED:", "| touch PWNED", "&& touch PWNED"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    {
      // As the printer port setting.
      DiskViewer v({"one", "two"});
      v.viewer.settings.printerPort = name;
      writeLines(v.viewer, 1, 2, name, 'A');
      ejectPage(v.viewer);
    }
    {
      // As a file name typed for a copy.
      DiskViewer v({"one", "two"});
      FileSpec spec = EXTFSPEC(v.fs, name, "");
      if (spec.specStatus == SpecStatus::Valid) writeLines(v.viewer, 1, 2, spec.hostPath, 'O');
    }
    EXPECT_FALSE(pwnedUnder(dir_));
    EXPECT_FALSE(pwnedUnder(dir_ + "/BIN"));
    EXPECT_EQ(readFile(dir_ + "/ARGV"), "<missing>");  // no spooler was started for these
  }
}

}  // namespace
}  // namespace dolv
