#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "platform/posix_test_directory.h"

// Another program creating a file in the moment between the check for it
// and its opening: the open of `gRacePath` that creates first makes the
// file with gRaceContent as the other program would. With gNoUnnamedFiles
// the file system makes no unnamed files (O_TMPFILE), as some do not;
// gFailSync and gFailClose make the next fsync or close of a regular file
// fail with EIO, the close after closing it, as the kernel does, each after
// running gBeforeFailing (another program acting in that moment).
namespace dolv::test_hooks {
bool gNoUnnamedFiles = false;
}  // namespace dolv::test_hooks

namespace {
using dolv::test_hooks::gNoUnnamedFiles;
std::string gRacePath;
const char kRaceContent[] = "THEIRS";
bool gFailSync = false;
bool gFailClose = false;
std::function<void()> gBeforeFailing;

bool isRegularFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

int failNow() {
  if (gBeforeFailing) gBeforeFailing();
  errno = EIO;
  return -1;
}
}  // namespace

extern "C" int fsync(int fd) {
  if (gFailSync && isRegularFile(fd)) {
    gFailSync = false;
    return failNow();
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int close(int fd) {
  if (gFailClose && isRegularFile(fd)) {
    gFailClose = false;
    ::syscall(SYS_close, fd);
    return failNow();
  }
  return static_cast<int>(::syscall(SYS_close, fd));
}

extern "C" int open(const char* file, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (gNoUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (!gRacePath.empty() && gRacePath == file) {
    gRacePath.clear();
    int theirs = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (theirs >= 0) {
      ssize_t ignored = ::write(theirs, kRaceContent, sizeof kRaceContent - 1);
      (void)ignored;
      ::close(theirs);
    }
  }
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, file, flags, mode));
}

namespace dolv {
namespace {

namespace fs = std::filesystem;
using PosixFileSystemTest = PosixTestDirectory;

TEST_F(PosixFileSystemTest, OverwriteReplacesOnlyAtCommitAndKeepsTheMode) {
  put("out.txt", "old", 0640);
  auto out = files_.openOutput(path("out.txt"), OpenMode::Overwrite);
  ASSERT_TRUE(out) << out.error();
  ASSERT_TRUE((*out)->write("new text"));
  EXPECT_EQ(get("out.txt"), "old");
  ASSERT_TRUE((*out)->commit());
  out->reset();
  EXPECT_EQ(get("out.txt"), "new text");
  struct stat st;
  ASSERT_EQ(::stat(path("out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
}

TEST_F(PosixFileSystemTest, NewFileGetsTheUmaskMode) {
  mode_t old = ::umask(022);
  auto r = writeAll(path("new.txt"), OpenMode::Overwrite, "x");
  ::umask(old);
  ASSERT_TRUE(r) << r.error();
  struct stat st;
  ASSERT_EQ(::stat(path("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(PosixFileSystemTest, FailedOrAbandonedOverwriteLeavesTheOldFile) {
  put("out.txt", "old contents");
  withFileSizeLimit(1000, [&] {
    auto r = writeAll(path("out.txt"), OpenMode::Overwrite, std::string(5000, 'x'));
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error(), path("out.txt") + ": File too large");
  });
  EXPECT_EQ(get("out.txt"), "old contents");
  EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});

  auto out = files_.openOutput(path("out.txt"), OpenMode::Overwrite);
  ASSERT_TRUE(out);
  ASSERT_TRUE((*out)->write("never committed"));
  out->reset();
  EXPECT_EQ(get("out.txt"), "old contents");
  EXPECT_EQ(names(), std::vector<std::string>{"out.txt"});
}

// A new file gets its name only at commit, with no temporary name before,
// and where the file system makes no unnamed files through a temporary
// file renamed into place; either way nothing is left of a copy given up.
TEST_F(PosixFileSystemTest, NewFileIsNamedOnlyAtCommit) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed file linked" : "temporary file renamed");
    gNoUnnamedFiles = !unnamed;
    auto out = files_.openOutput(path("new.txt"), OpenMode::Overwrite);
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE((*out)->write("new text"));
    EXPECT_EQ(names().size(), unnamed ? 0u : 1u);
    ASSERT_TRUE((*out)->commit());
    out->reset();
    EXPECT_EQ(get("new.txt"), "new text");
    EXPECT_EQ(names(), std::vector<std::string>{"new.txt"});
    ASSERT_EQ(::unlink(path("new.txt").c_str()), 0);

    out = files_.openOutput(path("new.txt"), OpenMode::Overwrite);
    ASSERT_TRUE(out);
    ASSERT_TRUE((*out)->write("given up"));
    out->reset();
    EXPECT_TRUE(names().empty());
  }
  gNoUnnamedFiles = false;
}

// A file or a symbolic link that takes the name of a new file while it is
// written (nobody was asked whether to replace it) fails the commit and
// stays as it is; nothing is written through the link.
TEST_F(PosixFileSystemTest, NewFileNeverReplacesWhatTookItsNameSince) {
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "symbolic link" : "file");
    auto out = files_.openOutput(path("new.txt"), OpenMode::Overwrite);
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE((*out)->write("mine"));
    if (link) {
      ASSERT_EQ(::symlink("elsewhere.txt", path("new.txt").c_str()), 0);
    } else {
      put("new.txt", "THEIRS");
    }
    auto committed = (*out)->commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error(), path("new.txt") + ": File exists");
    out->reset();
    EXPECT_EQ(fs::is_symlink(path("new.txt")), link);
    EXPECT_EQ(get("new.txt"), link ? "" : "THEIRS");  // the link leads nowhere
    EXPECT_EQ(names(), std::vector<std::string>{"new.txt"});
    ASSERT_EQ(::unlink(path("new.txt").c_str()), 0);
  }
}

// A sync or close that fails once the new file has its name removes that
// file, and only that one: a file another program has put in its place by
// then stays.
TEST_F(PosixFileSystemTest, NewFileFailingAfterItIsNamedIsRemoved) {
  for (bool* failure : {&gFailSync, &gFailClose}) {
    for (bool replaced : {false, true}) {
      SCOPED_TRACE(std::string(failure == &gFailSync ? "fsync" : "close") + (replaced ? ", replaced" : ""));
      auto out = files_.openOutput(path("new.txt"), OpenMode::Overwrite);
      ASSERT_TRUE(out) << out.error();
      ASSERT_TRUE((*out)->write("mine"));
      if (replaced) {
        gBeforeFailing = [this] {
          put("other.txt", "OTHER");
          ::rename(path("other.txt").c_str(), path("new.txt").c_str());
        };
      }
      *failure = true;
      auto committed = (*out)->commit();
      *failure = false;
      gBeforeFailing = nullptr;
      ASSERT_FALSE(committed);
      EXPECT_EQ(committed.error(), path("new.txt") + ": Input/output error");
      out->reset();
      EXPECT_EQ(get("new.txt"), replaced ? "OTHER" : "");
      EXPECT_EQ(names(), replaced ? std::vector<std::string>{"new.txt"} : std::vector<std::string>{});
      ::unlink(path("new.txt").c_str());
    }
  }
}

TEST_F(PosixFileSystemTest, AppendAddsAndAFailedAppendIsCutBack) {
  put("log.txt", "abc");
  ASSERT_TRUE(writeAll(path("log.txt"), OpenMode::Append, "def"));
  EXPECT_EQ(get("log.txt"), "abcdef");
  withFileSizeLimit(10, [&] {
    auto r = writeAll(path("log.txt"), OpenMode::Append, std::string(5000, 'x'));
    EXPECT_EQ(r.error(), path("log.txt") + ": File too large");
  });
  EXPECT_EQ(get("log.txt"), "abcdef");

  auto out = files_.openOutput(path("fresh.txt"), OpenMode::Append);
  ASSERT_TRUE(out);
  ASSERT_TRUE((*out)->write("abandoned"));
  out->reset();
  EXPECT_FALSE(fs::exists(path("fresh.txt")));
}

// An append that creates its file and fails removes that file only: one
// that another program created first is appended to, and cut back.
TEST_F(PosixFileSystemTest, FailedAppendNeverRemovesAFileItDidNotCreate) {
  gRacePath = path("race.txt");
  auto out = files_.openOutput(path("race.txt"), OpenMode::Append);
  gRacePath.clear();
  ASSERT_TRUE(out) << out.error();
  ASSERT_TRUE((*out)->write("mine"));
  out->reset();
  EXPECT_EQ(get("race.txt"), kRaceContent);

  // A file put in the place of the one the append made is not removed.
  out = files_.openOutput(path("made.txt"), OpenMode::Append);
  ASSERT_TRUE(out) << out.error();
  ASSERT_TRUE((*out)->write("mine"));
  put("other.txt", "OTHER");
  ASSERT_EQ(::rename(path("other.txt").c_str(), path("made.txt").c_str()), 0);
  out->reset();
  EXPECT_EQ(get("made.txt"), "OTHER");
}

// The new file is the user's own, without set-user-ID or set-group-ID bits.
TEST_F(PosixFileSystemTest, OverwriteDropsSetIdBits) {
  for (mode_t mode : {04755, 02750, 06711, 01644}) {
    SCOPED_TRACE(mode);
    put("tool", "old", mode);
    ASSERT_TRUE(writeAll(path("tool"), OpenMode::Overwrite, "new"));
    struct stat st;
    ASSERT_EQ(::stat(path("tool").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode & 01777);
  }
}

// A range of one file copied into another (as a copy of the document does):
// after bytes written before it, clipped at the source's end, into a new,
// a replaced and an appended file, at the same place within a page as in
// the source or elsewhere; a copy that cannot be finished leaves the target
// as it was.
TEST_F(PosixFileSystemTest, CopiesARangeOfAFileAfterWhatWasWritten) {
  std::string source;
  for (std::uint32_t i = 0; source.size() < 300000; ++i) source += static_cast<char>((i * 2654435761u) >> 24);
  put("source", source);
  auto file = files_.openRead(path("source"));
  ASSERT_TRUE(file) << file.error();
  const struct {
    const char* name;
    OpenMode mode;
    std::uint64_t offset, count;
  } cases[] = {
      {"new.txt", OpenMode::Overwrite, 777, 250000},      {"old.txt", OpenMode::Overwrite, 0, 300000},
      {"log.txt", OpenMode::Append, 123, 200000},         {"past-end.txt", OpenMode::Overwrite, 299000, 5000},
      {"beyond-end.txt", OpenMode::Overwrite, 400000, 9}, {"nothing.txt", OpenMode::Append, 10, 0},
      {"in-page.txt", OpenMode::Overwrite, 4096 + 5, 250000},  // after "head|", as in the source
  };
  put("old.txt", "old contents");
  put("log.txt", "log: ");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = fs::exists(path(c.name)) && c.mode == OpenMode::Append ? get(c.name) : "";
    auto out = files_.openOutput(path(c.name), c.mode);
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE((*out)->write("head|"));
    auto copied = (*out)->copyFrom(**file, c.offset, c.count);
    ASSERT_TRUE(copied) << copied.error();
    ASSERT_TRUE((*out)->write("|tail"));
    ASSERT_TRUE((*out)->commit());
    const std::string range = c.offset < source.size() ? source.substr(c.offset, c.count) : "";
    EXPECT_EQ(get(c.name), before + "head|" + range + "|tail");
  }

  for (OpenMode mode : {OpenMode::Overwrite, OpenMode::Append}) {
    SCOPED_TRACE(mode == OpenMode::Append ? "append" : "overwrite");
    const auto kept = get("old.txt");
    withFileSizeLimit(100000, [&] {
      auto out = files_.openOutput(path("old.txt"), mode);
      ASSERT_TRUE(out);
      auto copied = (*out)->copyFrom(**file, 0, source.size());
      ASSERT_FALSE(copied);
      EXPECT_EQ(copied.error(), path("old.txt") + ": File too large");
      EXPECT_FALSE((*out)->commit());
    });
    EXPECT_EQ(get("old.txt"), kept);
  }
  EXPECT_EQ(names().size(), std::size(cases) + 1);
}

// The view moves a line, a page or far at a time, reading its text window
// each time, with the header's small reads and the search's large ones in
// between: every read gives the file's own bytes, up to its end.
TEST_F(PosixFileSystemTest, ReadsGiveTheFileBytesWhateverWasReadBefore) {
  std::string text(300000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>((i * 7919) >> 5);
  put("program", text);
  auto file = files_.openRead(path("program"));
  ASSERT_TRUE(file);
  std::mt19937 random(16);
  const std::size_t sizes[] = {6000, 6000, 6000, 1024, 8192, 3785, 12, 65536, 200000};
  const long steps[] = {60, 60, 60, 1300, 1300, -60, -1300, 30000, -30000, 150000};
  long at = 0;
  std::vector<char> got(200000);
  for (int i = 0; i < 4000; ++i) {
    const std::size_t count = sizes[random() % std::size(sizes)];
    at = i % 500 == 0 ? static_cast<long>(text.size()) - 2215 : std::clamp<long>(at + steps[random() % std::size(steps)], 0, 310000);
    auto n = (*file)->readAt(static_cast<std::uint64_t>(at), got.data(), count);
    ASSERT_TRUE(n);
    const std::string_view want = std::string_view(text).substr(std::min<std::size_t>(at, text.size()), count);
    ASSERT_EQ(std::string_view(got.data(), *n), want) << "read " << i << ": " << count << " bytes at " << at;
  }
}

TEST_F(PosixFileSystemTest, RefusesWhatCannotBeWritten) {
  fs::create_directory(path("sub"));
  ::mkfifo(path("fifo").c_str(), 0644);
  const struct {
    const char* name;
    std::string target;
    OpenMode mode;
    std::string reason;
  } cases[] = {
      {"directory", path("sub"), OpenMode::Overwrite, path("sub") + ": Is a directory"},
      {"directory append", path("sub"), OpenMode::Append, path("sub") + ": Is a directory"},
      {"missing directory", path("none/x.txt"), OpenMode::Overwrite, path("none/x.txt") + ": No such file or directory"},
      {"fifo without reader", path("fifo"), OpenMode::Overwrite, path("fifo") + ": no program is reading from it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = files_.openOutput(c.target, c.mode);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), c.reason);
  }
}

TEST_F(PosixFileSystemTest, DevicesAreWrittenNotReplaced) {
  ASSERT_TRUE(writeAll("/dev/null", OpenMode::Overwrite, "bytes"));
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  auto r = writeAll("/dev/full", OpenMode::Overwrite, "bytes");
  EXPECT_EQ(r.error(), "/dev/full: No space left on device");
}

TEST_F(PosixFileSystemTest, ReadOnlyFileIsRefusedAsCpWould) {
  // As root every file is writable, so the writer runs as nobody.
  put("ro.txt", "old", 0444);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path("ro.txt").c_str(), 65534, 65534), 0);
  }
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    PosixFileSystem files;
    auto out = files.openOutput(path("ro.txt"), OpenMode::Overwrite);
    ::_exit(!out && out.error() == path("ro.txt") + ": Permission denied" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(get("ro.txt"), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"ro.txt"});
}

// Every entry once, "." and ".." left out, kinds from the records; and what
// is at a path, whether it can be read or not.
TEST_F(PosixFileSystemTest, ListsDirectoriesAndTellsWhatIsAtAPath) {
  put("DOLV.INI", "x");
  put("dolv.ini", "y");
  put("a.txt", "z", 0200);
  fs::create_directory(path("Sub"));
  fs::create_symlink("Sub", path("link"));
  fs::create_symlink("gone", path("dangling"));
  fs::create_directory(path("many"));
  for (int i = 0; i < 1500; ++i) std::ofstream(path("many/entry-with-a-longish-name-" + std::to_string(i)));

  auto listed = [](const std::vector<DirectoryEntry>& entries) {
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (const auto& e : entries) out.push_back(e.name + (e.isDirectory ? "/" : "") + (e.isLink ? "@" : ""));
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(listed(files_.listDirectory(dir_)),
            (std::vector<std::string>{"DOLV.INI", "Sub/", "a.txt", "dangling@", "dolv.ini", "link@", "many/"}));
  EXPECT_EQ(files_.listDirectory(path("many")).size(), 1500u);
  EXPECT_TRUE(files_.listDirectory(path("absent")).empty());

  using Kind = FileSystem::PathKind;
  const struct {
    const char* name;
    Kind kind;
  } kinds[] = {{"DOLV.INI", Kind::File},  {"a.txt", Kind::File},       {"Sub", Kind::Directory},
               {"link", Kind::Directory}, {"dangling", Kind::Missing}, {"absent", Kind::Missing}};
  for (const auto& k : kinds) EXPECT_EQ(files_.pathKind(path(k.name)), k.kind) << k.name;
}

TEST_F(PosixFileSystemTest, ReadsBytesAndLines) {
  put("t.txt", "a\r\nb\n\nc");
  auto lines = files_.readLines(path("t.txt"));
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{"a", "b", "", "c"}));

  auto file = files_.openRead(path("t.txt"));
  ASSERT_TRUE(file);
  char buffer[8] = {};
  EXPECT_EQ(*(*file)->readAt(4, buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "\n\nc");
  EXPECT_EQ(*(*file)->readAt(100, buffer, sizeof buffer), 0u);
  EXPECT_EQ((*file)->size(), 7u);

  EXPECT_EQ(files_.openRead(path("none")).error(), path("none") + ": No such file or directory");
  EXPECT_EQ(files_.openRead(dir_).error(), dir_ + ": Is a directory");
  EXPECT_TRUE(files_.fileExists(path("t.txt")));
  EXPECT_FALSE(files_.fileExists(dir_));
  EXPECT_TRUE(files_.directoryExists(dir_));
}

}  // namespace
}  // namespace dolv
