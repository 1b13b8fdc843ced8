// Symbolic links and files that change under the writer, on the real disk:
// a link is followed by the kernel, never read by the program; one that
// leads nowhere makes no file; and only the file that was asked about, and
// opened, is ever replaced.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/posix_file_system.h"
#include "platform/posix_test_directory.h"

namespace dolv {
namespace {

namespace fs = std::filesystem;
using test_hooks::gNoUnnamedFiles;
using PosixLinks = PosixTestDirectory;

TEST_F(PosixLinks, SymbolicLinkIsFollowedAndKept) {
  put("real.txt", "old", 0600);
  ASSERT_EQ(::symlink("real.txt", path("link.txt").c_str()), 0);
  auto written = writeAll(path("link.txt"), OpenMode::Overwrite, "new");
  ASSERT_TRUE(written) << written.error();
  EXPECT_TRUE(fs::is_symlink(path("link.txt")));
  EXPECT_EQ(get("real.txt"), "new");
  EXPECT_EQ(names(), (std::vector<std::string>{"link.txt", "real.txt"}));
}

// A link that leads nowhere is refused, as cp refuses it: nothing is made
// where it points, whether its target is relative or absolute, for an
// overwrite and an append, with or without unnamed files.
TEST_F(PosixLinks, DanglingLinkIsRefused) {
  fs::create_directory(path("sub"));
  const struct {
    const char* name;
    std::string target;  // what the link holds
    std::string made;    // where a file would appear
  } cases[] = {
      {"relative", "missing.txt", path("missing.txt")},
      {"relative, up", "../" + fs::path(dir_).filename().string() + "/up.txt", path("up.txt")},
      {"absolute", path("sub/absolute.txt"), path("sub/absolute.txt")},
      {"missing directory", path("none/x.txt"), path("none")},
  };
  for (const auto& c : cases) {
    for (OpenMode mode : {OpenMode::Overwrite, OpenMode::Append}) {
      for (bool unnamed : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (mode == OpenMode::Append ? ", append" : ", overwrite") +
                     (unnamed ? "" : ", no unnamed files"));
        gNoUnnamedFiles = !unnamed;
        ASSERT_EQ(::symlink(c.target.c_str(), path("link").c_str()), 0);
        auto out = files_.openOutput(path("link"), mode);
        gNoUnnamedFiles = false;
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error(), path("link") + ": not writing through dangling symlink");
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.made)));
        EXPECT_TRUE(fs::is_symlink(path("link")));
        EXPECT_EQ(names(), (std::vector<std::string>{"link", "sub"}));
        ASSERT_EQ(::unlink(path("link").c_str()), 0);
      }
    }
  }
}

// The file written is the file asked about. A name that holds another file
// than at the question (replaced by a link to another file, by another
// file, or emptied), or a file where there was none, is not opened; the
// file the link leads to stays as it was. A write-only file is asked about
// as any other.
TEST_F(PosixLinks, OnlyTheFileAskedAboutIsWritten) {
  put("other.txt", "OTHER");
  const struct {
    const char* name;
    std::function<void()> change;  // between the question and the write
  } cases[] = {
      {"replaced by a link to another file",
       [&] {
         ::symlink(path("other.txt").c_str(), path("swap").c_str());
         ::rename(path("swap").c_str(), path("out.txt").c_str());
       }},
      {"replaced by another file",
       [&] {
         put("swap", "SWAPPED");
         ::rename(path("swap").c_str(), path("out.txt").c_str());
       }},
      {"removed", [&] { ::unlink(path("out.txt").c_str()); }},
      {"unchanged", [] {}},
  };
  for (const auto& c : cases) {
    for (OpenMode mode : {OpenMode::Overwrite, OpenMode::Append}) {
      SCOPED_TRACE(std::string(c.name) + (mode == OpenMode::Append ? ", append" : ", overwrite"));
      put("out.txt", "asked about", 0200);
      const FileIdentity asked = files_.identify(path("out.txt"));
      ASSERT_TRUE(asked.exists);
      c.change();
      const std::string before = get("out.txt");
      auto out = files_.openOutput(path("out.txt"), mode, asked);
      if (std::string(c.name) == "unchanged") {
        ASSERT_TRUE(out) << out.error();
        ASSERT_TRUE((*out)->write("|mine"));
        ASSERT_TRUE((*out)->commit());
        EXPECT_EQ(get("out.txt"), mode == OpenMode::Append ? "asked about|mine" : "|mine");
      } else {
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error(), path("out.txt") + ": another file has taken its place since it was asked about");
        EXPECT_EQ(get("out.txt"), before);
      }
      EXPECT_EQ(get("other.txt"), "OTHER");
      ::unlink(path("out.txt").c_str());
    }
  }
  // Nothing there at the question: a file there now was never asked about.
  const FileIdentity none = files_.identify(path("new.txt"));
  EXPECT_FALSE(none.exists);
  put("new.txt", "THEIRS");
  auto out = files_.openOutput(path("new.txt"), OpenMode::Overwrite, none);
  ASSERT_FALSE(out);
  EXPECT_EQ(get("new.txt"), "THEIRS");
  EXPECT_EQ(names(), (std::vector<std::string>{"new.txt", "other.txt"}));
}

// A file replaced while the new one is written stays: the commit puts the
// new file in the place of the file opened, and of no other. Through a link
// the user named too: the file it led to is the one replaced, and a file
// put in that one's place meanwhile stays.
TEST_F(PosixLinks, OverwriteReplacesOnlyTheFileOpened) {
  put("other.txt", "OTHER");
  for (bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a link" : "the file itself");
    put("out.txt", "old");
    if (throughLink) {
      ASSERT_EQ(::symlink("out.txt", path("link.txt").c_str()), 0);
    }
    auto out = files_.openOutput(path(throughLink ? "link.txt" : "out.txt"), OpenMode::Overwrite);
    ASSERT_TRUE(out) << out.error();
    ASSERT_TRUE((*out)->write("new"));
    ASSERT_EQ(::symlink(path("other.txt").c_str(), path("swap").c_str()), 0);
    ASSERT_EQ(::rename(path("swap").c_str(), path("out.txt").c_str()), 0);
    auto committed = (*out)->commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error(), path(throughLink ? "link.txt" : "out.txt") +
                                     ": another file has taken its place since it was asked about");
    out->reset();
    EXPECT_TRUE(fs::is_symlink(path("out.txt")));
    EXPECT_EQ(get("other.txt"), "OTHER");
    EXPECT_EQ(names(), throughLink ? (std::vector<std::string>{"link.txt", "other.txt", "out.txt"})
                                   : (std::vector<std::string>{"other.txt", "out.txt"}));
    ::unlink(path("out.txt").c_str());
    ::unlink(path("link.txt").c_str());
  }
}

}  // namespace
}  // namespace dolv
