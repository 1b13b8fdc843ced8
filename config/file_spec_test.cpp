#include "config/file_spec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
  DocsDisk disk;
  const struct {
    const char* spec;
    const char* fullSpec;
    int status;
  } cases[] = {
      {"readme", "C:\\DOCS\\README.", 0},
      {"verylongname.text", "C:\\DOCS\\VERYLONG.TEX", 0},
      {"old", "C:\\DOCS\\OLD\\*.*", 0},
      {".", "C:\\DOCS\\*.*", 0},
      {"\\", "C:\\*.*", 0},
      {"c:", "C:\\DOCS\\*.*", 0},
      {"a/b/../new.txt", "C:\\DOCS\\A\\NEW.TXT", 2},
      {"x\\", "C:\\DOCS\\X\\*.*", 2},
      {"d:x", "D:\\X.", 1},
      {"d:x\\", "D:\\X\\*.*", 2},
      {"a+b", "", -1},
      {"c:\\..", "C:\\", -1},
      {"c::x", "C:\\", -1},
      {"a\\\\b", "C:\\DOCS\\A\\", -1},
      {"a.b.c", "C:\\DOCS\\A.B.C", -1},
      {"a.bcd.e", "C:\\DOCS\\A.BCD", 0},
      {"", "", -1},
      // Beyond the table: the parent of the current directory, a colon out
      // of place, a final name of only a dot in a missing directory.
      {"..\\docs\\old\\", "C:\\DOCS\\OLD\\*.*", 0},
      {"ab:c", ":\\", -1},  // no drive taken: the colon and backslash alone
      {"old\\..\\..\\..", "C:\\", -1},
      {"x\\.", "C:\\DOCS\\X\\*.*", 2},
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
  fs.cwd = "/";
  EXPECT_EQ(EXTFSPEC(fs, "notes", "").fullSpec, "C:\\NOTES.");
}

TEST(FileSystemQueries, MapDriveCOntoTheHostRoot) {
  DocsDisk disk;
  disk.fs.addFile("/DOCS/readme", "x");
  disk.fs.addFile("/DOCS/OLD/Notes.TXT", "x");
  FileSystem& fs = disk.fs;

  EXPECT_EQ(currentDrive(fs), "C");
  EXPECT_EQ(currentDirectory(fs, ""), "\\DOCS");
  EXPECT_EQ(currentDirectory(fs, "c"), "\\DOCS");
  EXPECT_EQ(currentDirectory(fs, "D"), "");
  disk.fs.cwd = "/";
  EXPECT_EQ(currentDirectory(fs, "C:"), "\\");
  disk.fs.cwd = "/DOCS";

  const struct {
    const char* path;
    bool exists;
  } directories[] = {
      {"", false},   {"\\", true},         {"C:", true},           {"c:\\", true},         {"D:", false},
      {"d:\\", false}, {"old", true},       {"C:\\DOCS\\OLD", true}, {"c:/docs/old", true}, {"C:\\DOCS\\X", false},
      {"OLD\\*", false}, {"readme", false}, {"..", true},           {"\\..", false},        {"D:\\DOCS", false},
  };
  for (const auto& d : directories) {
    SCOPED_TRACE(std::string("directory \"") + d.path + "\"");
    EXPECT_EQ(directoryExists(fs, d.path), d.exists);
  }

  const struct {
    const char* name;
    bool exists;
  } files[] = {
      {"readme", true},      {"README.", true},   {"C:\\DOCS\\README", true}, {"old\\notes.txt", true},
      {"\\docs\\old\\NOTES.TXT", true}, {"re*", false}, {"old", false},   {"", false},
      {"missing", false},    {"d:readme", false},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(std::string("file \"") + f.name + "\"");
    EXPECT_EQ(fileExists(fs, f.name), f.exists);
  }
  EXPECT_TRUE(fileExists(fs, std::string_view("readme\0junk", 11)));  // used up to the NUL
  disk.fs.failOpen("/DOCS/readme", "Permission denied");
  EXPECT_FALSE(fileExists(fs, "readme"));
}

// A disk whose directories all count as large: names are asked for one
// spelling at a time instead of being read from a listing.
struct LargeDirectoryDisk : FakeFileSystem {
  int listings = 0;  // made by the look-up itself, not by entryNamed
  bool asking = false;
  DirectoryFacts directoryFacts(const std::string& path) override {
    DirectoryFacts facts = FakeFileSystem::directoryFacts(path);
    facts.large = true;
    return facts;
  }
  std::vector<DirectoryEntry> listDirectory(const std::string& path) override {
    if (!asking) ++listings;
    return FakeFileSystem::listDirectory(path);
  }
  using FakeFileSystem::listDirectory;
  std::optional<DirectoryEntry> entryNamed(const std::string& directory, const std::string& name) override {
    asking = true;
    auto e = FakeFileSystem::entryNamed(directory, name);
    asking = false;
    return e;
  }
};

TEST(FileSystemQueries, LargeDirectoriesGiveTheSameAnswersNameByName) {
  FakeFileSystem small;
  LargeDirectoryDisk large;
  for (FakeFileSystem* fs : {&small, static_cast<FakeFileSystem*>(&large)}) {
    fs->addFile("/BIN/dolv.Ini", "x");
    fs->addFile("/BIN/DoLv.ini", "x");  // two spellings: the smaller wins
    fs->addFile("/BIN/\x82t\x82.txt", "x");  // code page 850 letters fold too
    fs->addDirectory("/BIN/Sub");
    fs->cwd = "/";
  }
  const char* names[] = {"\\BIN\\DOLV.INI", "\\bin\\dolv.ini", "\\BIN\\\x90T\x90.TXT", "\\BIN\\SUB",
                         "\\BIN\\MISSING.INI", "\\BIN\\SUB\\X"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fileExists(large, name), fileExists(small, name));
    EXPECT_EQ(hostPath(large, name), hostPath(small, name));
  }
  EXPECT_EQ(hostPath(large, "\\BIN\\DOLV.INI"), "/BIN/DoLv.ini");
  large.listings = 0;
  EXPECT_EQ(firstDirectoryHolding(large, {"\\", "\\BIN\\"}, "DOLV.INI"), 1u);
  EXPECT_EQ(large.listings, 0);  // every spelling asked for, nothing read
  EXPECT_EQ(firstDirectoryHolding(large, {"\\BIN\\"}, "\x90T\x90.TXT"), 0u);
  EXPECT_EQ(firstDirectoryHolding(large, {"\\BIN\\"}, "NONE.INI"), std::string::npos);
  EXPECT_EQ(large.listings, 0);
}

TEST(HostPath, KeepsTheTypedNameOfANewFileAndFindsExistingOnes) {
  DocsDisk disk;
  disk.fs.addFile("/DOCS/Report.txt", "x");
  disk.fs.addFile("/DOCS/verylongname.text", "x");
  disk.fs.addDirectory("/DOCS/Documents");
  FileSystem& fs = disk.fs;
  const struct {
    const char* name;
    const char* fullSpec;
    const char* typed;
    const char* host;
  } cases[] = {
      {"new file keeps case and length", "C:\\DOCS\\NEWLONGN.TXT", "NewLongName.txt", "/DOCS/NewLongName.txt"},
      {"existing file in other case", "C:\\DOCS\\REPORT.TXT", "report.TXT", "/DOCS/Report.txt"},
      {"existing long name", "C:\\DOCS\\VERYLONG.TEX", "verylongname.text", "/DOCS/verylongname.text"},
      {"a new long name never lands on an old one", "C:\\DOCS\\VERYLONG.TEX", "verylongname2.text",
       "/DOCS/verylongname2.text"},
      {"directory by its 8.3 form", "C:\\DOCS\\DOCUMENT\\A.TXT", "Documents/a.txt", "/DOCS/Documents/a.txt"},
      {"no typed name: DOS name without its bare dot", "C:\\DOCS\\README.", "", "/DOCS/README"},
      {"typed name for another file is not used", "C:\\DOCS\\README.", "other", "/DOCS/README"},
      {"an existing directory", "C:\\DOCS\\OLD", "", "/DOCS/OLD"},
      {"the root", "C:\\", "", "/"},
      {"missing directory", "C:\\DOCS\\X\\A.TXT", "x\\a.txt", ""},
      {"another drive", "D:\\X.", "d:x", ""},
      {"wildcards", "C:\\DOCS\\*.*", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hostPath(fs, c.fullSpec, c.typed), c.host);
  }
  // Two directories with the same 8.3 form: the short name is ambiguous.
  disk.fs.addDirectory("/DOCS/Documentation");
  EXPECT_EQ(hostPath(fs, "C:\\DOCS\\DOCUMENT\\A.TXT", "a.txt"), "");
  EXPECT_FALSE(directoryExists(fs, "C:\\DOCS\\DOCUMENT"));
}

// The same mapping on the real disk, in a temporary working directory.
class RealDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("dolv-file-spec-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "Sub");
    std::ofstream(root_ / "Notes.txt") << "x";
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_, previous_;
  PosixFileSystem fs_;
};

TEST_F(RealDisk, ResolvesRelativeNamesDirectoriesAndLetterCase) {
  const std::string cwd = fs_.currentDirectory();
  std::string dosCwd = "C:" + cwd;
  for (char& c : dosCwd)
    if (c == '/') c = '\\';

  FileSpec relative = EXTFSPEC(fs_, "notes.txt", "");
  EXPECT_EQ(relative.fullSpec, dosCwd + "\\NOTES.TXT");
  EXPECT_EQ(relative.specStatus, 0);
  EXPECT_TRUE(fileExists(fs_, "notes.txt"));
  EXPECT_EQ(hostPath(fs_, relative.fullSpec, "notes.txt"), cwd + "/Notes.txt");

  EXPECT_EQ(EXTFSPEC(fs_, "sub", "").fullSpec, dosCwd + "\\SUB\\*.*");
  EXPECT_EQ(EXTFSPEC(fs_, "missing\\a.txt", "").specStatus, 2);
  FileSpec fresh = EXTFSPEC(fs_, "sub/Fresh.txt", "");
  EXPECT_EQ(fresh.specStatus, 0);
  EXPECT_EQ(hostPath(fs_, fresh.fullSpec, "sub/Fresh.txt"), cwd + "/Sub/Fresh.txt");
}

}  // namespace
}  // namespace dolv
