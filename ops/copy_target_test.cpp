// The copy dialog against the real disk: the file the question asks about is
// the file written. A name that is a link leading nowhere makes no file; a
// file replaced between the question and the write (by a link to another
// file, say) is asked about again and nothing is written unasked; a link the
// user names keeps its place and its target is replaced; of names that
// differ only in letter case, the one asked about is the one written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ops/disk_viewer_testing.h"

namespace dolv {
namespace {

class CopyTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/DTXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (const auto& n : listing(dir_ + "/SUB")) ::unlink((dir_ + "/SUB/" + n).c_str());
    ::rmdir((dir_ + "/SUB").c_str());
    for (const auto& n : listing(dir_)) ::unlink((dir_ + "/" + n).c_str());
    ::rmdir(dir_.c_str());
  }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  std::string linkTarget(const std::string& name) const {
    char to[256] = {};
    if (::readlink(at(name).c_str(), to, sizeof to - 1) <= 0) return "<not a link>";
    return to;
  }

  // Runs the copy dialog: the whole document to `name`, `answers` to the
  // questions that come.
  static void copy(DiskViewer& v, const std::string& name, const std::string& answers) {
    v.terminal.text("f").text(name).key("\r").text(answers);
    copyDialog(v.viewer, "COPY");
  }

  std::string dir_;
};

TEST_F(CopyTarget, DanglingLinkMakesNoFile) {
  ASSERT_EQ(::mkdir(at("SUB").c_str(), 0755), 0);
  const struct {
    const char* name;
    std::string target;
    std::string wouldBe;
  } cases[] = {
      {"relative", "MISSING.TXT", at("MISSING.TXT")},
      {"absolute", at("SUB/MISSING.TXT"), at("SUB/MISSING.TXT")},
  };
  for (const auto& c : cases) {
    for (const char* answer : {"", "o"}) {  // the "o" would answer a question
      SCOPED_TRACE(std::string(c.name) + (*answer ? ", with a key after" : ""));
      ASSERT_EQ(::symlink(c.target.c_str(), at("LINK.TXT").c_str()), 0);
      DiskViewer v(manyLines(3));
      copy(v, at("LINK.TXT"), answer);
      EXPECT_EQ(v.terminal.beeps, 1);
      EXPECT_EQ(v.statusRow(), "Cannot write " + at("LINK.TXT") + ": not writing through dangling symlink");
      EXPECT_EQ(readFile(c.wouldBe), "<missing>");
      EXPECT_EQ(linkTarget("LINK.TXT"), c.target);
      EXPECT_EQ(listing(at("SUB")), std::set<std::string>{});
      ASSERT_EQ(::unlink(at("LINK.TXT").c_str()), 0);
    }
  }
}

// OUT.TXT is replaced by a link to OTHER.TXT after the user answered O.
// The question comes again; Esc then leaves everything as it is, and O
// (now about what the name leads to) replaces the link's target.
TEST_F(CopyTarget, FileReplacedAfterTheQuestionIsAskedAboutAgain) {
  for (const char* second : {"\x1b", "o"}) {
    SCOPED_TRACE(*second == 'o' ? "answered O again" : "stopped");
    writeFile(at("OUT.TXT"), "asked about\r\n", 0644);
    writeFile(at("OTHER.TXT"), "never asked about\r\n", 0644);
    DiskViewer v(manyLines(4));
    v.fs.beforeOpen = [&] {
      ::symlink("OTHER.TXT", at("SWAP").c_str());
      ::rename(at("SWAP").c_str(), at("OUT.TXT").c_str());
    };
    copy(v, at("OUT.TXT"), std::string("o") + second);
    EXPECT_TRUE(v.terminal.scriptEmpty()) << "the second question was not asked";
    EXPECT_EQ(v.row(4), "File already exists (A=append, O=overwrite, Esc=stop)?");
    EXPECT_EQ(linkTarget("OUT.TXT"), "OTHER.TXT");
    EXPECT_EQ(readFile(at("OTHER.TXT")), *second == 'o' ? v.allLines() : "never asked about\r\n");
    EXPECT_EQ(v.terminal.beeps, 0) << v.statusRow();
    EXPECT_EQ(listing(dir_), (std::set<std::string>{"OTHER.TXT", "OUT.TXT"}));
    ::unlink(at("OUT.TXT").c_str());
  }
}

// A link the user names: asked about (what it leads to exists), its target
// replaced or appended to, the link itself kept.
TEST_F(CopyTarget, LinkTheUserNamesIsKeptAndItsTargetWritten) {
  for (char answer : {'o', 'a'}) {
    SCOPED_TRACE(answer);
    writeFile(at("REAL.TXT"), "old\r\n", 0640);
    ASSERT_EQ(::symlink("REAL.TXT", at("LINK.TXT").c_str()), 0);
    DiskViewer v(manyLines(3));
    copy(v, at("LINK.TXT"), std::string(1, answer));
    EXPECT_TRUE(v.terminal.scriptEmpty());
    EXPECT_EQ(v.terminal.beeps, 0) << v.statusRow();
    EXPECT_EQ(linkTarget("LINK.TXT"), "REAL.TXT");
    EXPECT_EQ(readFile(at("REAL.TXT")), (answer == 'a' ? "old\r\n" : "") + v.allLines());
    struct stat st;
    ASSERT_EQ(::lstat(at("REAL.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(listing(dir_), (std::set<std::string>{"LINK.TXT", "REAL.TXT"}));
    ::unlink(at("LINK.TXT").c_str());
  }
}

// Names that differ only in letter case: the only one that matches is
// asked about and written; of two, the exact one is; with two and no exact
// one, neither is taken for the name: a new file is made as typed.
TEST_F(CopyTarget, OfNamesDifferingInCaseTheOneAskedAboutIsWritten) {
  const struct {
    const char* name;
    std::vector<std::string> present;
    std::string typed;
    std::string answers;
    std::string written;
  } cases[] = {
      {"the only match", {"Notes.txt"}, "NOTES.TXT", "o", "Notes.txt"},
      {"the exact one of two", {"Notes.txt", "NOTES.txt"}, "NOTES.txt", "a", "NOTES.txt"},
      {"two, none exact", {"Notes.txt", "NOTES.txt"}, "notes.TXT", "", "notes.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& n : c.present) writeFile(at(n), n + "\r\n", 0644);
    DiskViewer v(manyLines(2));
    copy(v, at(c.typed), c.answers);
    EXPECT_TRUE(v.terminal.scriptEmpty());
    EXPECT_EQ(v.row(4), c.answers.empty() ? "" : "File already exists (A=append, O=overwrite, Esc=stop)?");
    EXPECT_EQ(v.statusRow(), "Copying " + std::to_string(2 * 58 + 1) + " bytes to " + at(c.written));
    for (const auto& n : c.present) {
      const std::string old = n + "\r\n";
      EXPECT_EQ(readFile(at(n)), n != c.written ? old : (c.answers == "a" ? old : "") + v.allLines()) << n;
    }
    if (c.answers.empty()) {
      EXPECT_EQ(readFile(at(c.written)), v.allLines());
    }
    for (const auto& n : listing(dir_)) ::unlink(at(n).c_str());
  }
}

}  // namespace
}  // namespace dolv
