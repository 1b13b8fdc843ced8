#include "config/file_spec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/fake_file_system.h"
#include "platform/posix_file_system.h"

namespace dolv {
namespace {

// Drive C with current directory \DOCS, a directory C:\DOCS\OLD, no
// C:\DOCS\X and no drive D.
struct DocsDisk {
  FakeFileSystem fs;
  DocsDisk() {
    fs.addDirectory("/DOCS/OLD");
    fs.cwd = "/DOCS";
  }
};

TEST(EXTFSPEC, CompletesAndChecksFileSpecs) {
  using enum SpecStatus;
  DocsDisk disk;
  const struct {
    const char* spec;
    const char* fullSpec;
    SpecStatus status;
  } cases[] = {
      {"readme", "C:\\DOCS\\README.", Valid},
      {"verylongname.text", "C:\\DOCS\\VERYLONG.TEX", Valid},
      {"old", "C:\\DOCS\\OLD\\*.*", Valid},
      {".", "C:\\DOCS\\*.*", Valid},
      {"\\", "C:\\*.*", Valid},
      {"c:", "C:\\DOCS\\*.*", Valid},
      {"a/b/../new.txt", "C:\\DOCS\\A\\NEW.TXT", NoSuchDirectory},
      {"x\\", "C:\\DOCS\\X\\*.*", NoSuchDirectory},
      {"d:x", "D:\\X.", NoSuchDrive},
      {"d:x\\", "D:\\X\\*.*", NoSuchDirectory},
      {"a+b", "", Invalid},
      {"c:\\..", "C:\\", Invalid},
      {"c::x", "C:\\", Invalid},
      {"a\\\\b", "C:\\DOCS\\A\\", Invalid},
      {"a.b.c", "C:\\DOCS\\A.B.C", Invalid},
      {"a.bcd.e", "C:\\DOCS\\A.BCD", Valid},
      {"", "", Invalid},
      // Beyond the table: the parent of the current directory, a colon out
      // of place, a final name of only a dot in a missing directory.
      {"..\\docs\\old\\", "C:\\DOCS\\OLD\\*.*", Valid},
      {"ab:c", ":\\", Invalid},  // no drive taken: the colon and backslash alone
      {"old\\..\\..\\..", "C:\\", Invalid},
      {"x\\.", "C:\\DOCS\\X\\*.*", NoSuchDirectory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("spec \"") + c.spec + "\"");
    FileSpec result = EXTFSPEC(disk.fs, c.spec, "");
    EXPECT_EQ(result.fullSpec, c.fullSpec);
    EXPECT_EQ(result.specStatus, c.status);
  }
}

TEST(EXTFSPEC, DefaultExtensionLosesItsDotAndIsCutToThree) {
  DocsDisk disk;
  EXPECT_EQ(EXTFSPEC(disk.fs, "readme", ".text").fullSpec, "C:\\DOCS\\README.TEX");
  EXPECT_EQ(EXTFSPEC(disk.fs, "readme", "doc").fullSpec, "C:\\DOCS\\README.DOC");
  EXPECT_EQ(EXTFSPEC(disk.fs, "readme.1", "doc").fullSpec, "C:\\DOCS\\README.1");
}

TEST(EXTFSPEC, WorkingDirectoryIsTakenAsTheHostNamesIt) {
  FakeFileSystem fs;
  fs.addDirectory("/home/ann/Notes");
  fs.cwd = "/home/ann";
  EXPECT_EQ(EXTFSPEC(fs, "notes", "").fullSpec, "C:\\home\\ann\\NOTES\\*.*");
  fs.cwd = std::string(1, '/');  // not = "/": g++ 12 sees a false overlap there (-Wrestrict)
  EXPECT_EQ(EXTFSPEC(fs, "notes", "").fullSpec, "C:\\NOTES.");
}

TEST(FileSystemQueries, MapDriveCOntoTheHostRoot) {
  DocsDisk disk;
  FileSystem& fs = disk.fs;
  EXPECT_EQ(currentDrive(fs), "C");
  EXPECT_EQ(currentDirectory(fs, ""), "\\DOCS");
  EXPECT_EQ(currentDirectory(fs, "c"), "\\DOCS");
  EXPECT_EQ(currentDirectory(fs, "D"), "");
  disk.fs.cwd = std::string(1, '/');  // as above
  EXPECT_EQ(currentDirectory(fs, "C:"), "\\");
}

// Each directory of a typed name is the one of exactly that name, else the
// only one that matches it without regard to case; the host path is what
// the check looked at, and a new file keeps the name as typed. The same
// table holds on the fake and on the real disk.
struct HostCase {
  const char* typed;
  SpecStatus status;
  const char* host;  // under the tree's root; "" for none
};

const HostCase kHostCases[] = {
    {"NewLongName.txt", SpecStatus::Valid, "/NewLongName.txt"},
    {"report.TXT", SpecStatus::Valid, "/Report.txt"},
    {"verylongname.text", SpecStatus::Valid, "/verylongname.text"},
    {"verylongname2.text", SpecStatus::Valid, "/verylongname2.text"},  // a new long name never lands on an old one
    {"documents/a.txt", SpecStatus::Valid, "/Documents/a.txt"},
    {"document/a.txt", SpecStatus::NoSuchDirectory, "/document/a.txt"},  // an 8.3 form stands for no longer name
    {"c1/longdirectoryA/out.txt", SpecStatus::Valid, "/c1/longdirectoryA/out.txt"},
    {"c1/longdirectoryB/out.txt", SpecStatus::NoSuchDirectory, "/c1/longdirectoryB/out.txt"},  // not longdirectoryA
    {"c1/longdirectoryC/x.txt", SpecStatus::Valid, "/c1/longdirectoryC/x.txt"},                // beside longdirectoryA
    {"sub/out.txt", SpecStatus::Valid, "/sub/out.txt"},                                        // not Sub/out.txt
    {"Sub/out.txt", SpecStatus::Valid, "/Sub/out.txt"},
    {"SUB/out.txt", SpecStatus::NoSuchDirectory, "/SUB/out.txt"},  // Sub and sub: which one is not said
    {"sub/OUT.TXT", SpecStatus::Valid, "/sub/OUT.TXT"},
    {"Sub/OUT.TXT", SpecStatus::Valid, "/Sub/out.txt"},
    {"old", SpecStatus::Valid, "/OLD"},
    {"..\\tree\\OLD\\", SpecStatus::Valid, "/OLD"},
    {"old/../Report.txt", SpecStatus::Valid, "/Report.txt"},
    {"x/../Report.txt", SpecStatus::Valid, "/Report.txt"},           // ".." is taken from the name, as DOS does
    {"report.txt/x", SpecStatus::NoSuchDirectory, "/report.txt/x"},  // a file is no directory
    {"out?.txt", SpecStatus::Valid, "/out?.txt"},
    {"d:x", SpecStatus::NoSuchDrive, ""},
    {"a+b", SpecStatus::Invalid, ""},
    {"a.b.c", SpecStatus::Invalid, "/a.b.c"},
    // Bytes from 128 up are characters of a name, kept as typed (here UTF-8);
    // only A to Z match in either case.
    {"caf\xC3\xA9.txt", SpecStatus::Valid, "/caf\xC3\xA9.txt"},
    {"CAF\xC3\xA9.TXT", SpecStatus::Valid, "/caf\xC3\xA9.txt"},
    {"CAF\xC3\x89.TXT", SpecStatus::Valid, "/CAF\xC3\x89.TXT"},  // \xC3\x89 is another letter
    {"j\xC3\xA4hrlich.txt", SpecStatus::Valid, "/j\xC3\xA4hrlich.txt"},  // \xA4 folds in code page 850
    {"\xC3\x84rger/neu.txt", SpecStatus::Valid, "/\xC3\x84rger/neu.txt"},
    {"\xC3\xA4rger/neu.txt", SpecStatus::NoSuchDirectory, "/\xC3\xA4rger/neu.txt"},
};

void makeHostTree(const std::function<void(const std::string&)>& file,
                  const std::function<void(const std::string&)>& directory) {
  for (const char* d : {"OLD", "Documents", "c1/longdirectoryA", "c1/longdirectoryC", "Sub", "sub", "\xC3\x84rger"})
    directory(d);
  for (const char* f : {"Report.txt", "verylongname.text", "c1/longdirectoryA/out.txt", "c1/longdirectoryC/x.txt",
                        "Sub/out.txt", "caf\xC3\xA9.txt"})
    file(f);
}

void expectHostCases(FileSystem& fs, const std::string& root) {
  for (const auto& c : kHostCases) {
    SCOPED_TRACE(c.typed);
    FileSpec spec = EXTFSPEC(fs, c.typed, "");
    EXPECT_EQ(spec.specStatus, c.status);
    EXPECT_EQ(spec.hostPath, *c.host ? root + c.host : "");
  }
}

TEST(EXTFSPEC, HostPathIsTheNameAsTypedOnTheFake) {
  FakeFileSystem fs;
  const std::string root = "/home/tree";
  makeHostTree([&](const std::string& f) { fs.addFile(root + "/" + f, "x"); },
               [&](const std::string& d) { fs.addDirectory(root + "/" + d); });
  fs.cwd = root;
  expectHostCases(fs, root);
  EXPECT_EQ(EXTFSPEC(fs, "\\", "").hostPath, "/");
  EXPECT_EQ(EXTFSPEC(fs, "c:\\home\\TREE\\", "").hostPath, root);
}

// The same mapping on the real disk, in a temporary working directory.
class RealDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("dolv-file-spec-" + std::to_string(::getpid())) / "tree";
    std::filesystem::create_directories(root_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_.parent_path());
  }
  std::filesystem::path root_, previous_;
  PosixFileSystem fs_;
};

TEST_F(RealDisk, HostPathIsTheNameAsTyped) {
  makeHostTree([&](const std::string& f) { std::ofstream(root_ / f) << "x"; },
               [&](const std::string& d) { std::filesystem::create_directories(root_ / d); });
  const std::string cwd = fs_.currentDirectory();
  expectHostCases(fs_, cwd);
  std::string dosCwd = "C:" + cwd;
  std::replace(dosCwd.begin(), dosCwd.end(), '/', '\\');
  EXPECT_EQ(EXTFSPEC(fs_, "report.txt", "").fullSpec, dosCwd + "\\REPORT.TXT");
  EXPECT_EQ(EXTFSPEC(fs_, "sub", "").fullSpec, dosCwd + "\\SUB\\*.*");
  // A link to a directory is one; a file in its place is not.
  std::filesystem::create_directory_symlink("OLD", root_ / "Linked");
  EXPECT_EQ(EXTFSPEC(fs_, "linked/new.txt", "").hostPath, cwd + "/Linked/new.txt");
  EXPECT_EQ(EXTFSPEC(fs_, "linked/new.txt", "").specStatus, SpecStatus::Valid);
}

}  // namespace
}  // namespace dolv
