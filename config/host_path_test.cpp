/*
 * Pins down how typed names turn into host names, first one name within one directory, then a
 * chain of components from the root. Both tests run a table of cases over a fake disk filled
 * beforehand.
 */
#include "config/host_path.h"

#include <gtest/gtest.h>

#include "platform/fake_file_system.h"

namespace dolv {
namespace {

TEST(HostPath, MatchesExactlyElseTheOnlyEntryInAnotherCase) {
  FakeFileSystem fs;
  fs.addDirectory("/d/Sub");
  fs.addDirectory("/d/sub");
  fs.addDirectory("/d/Docs");
  // Two entries that differ only in case, and the lone Readme below, let the table tell an
  // ambiguous name from a unique one. Docs.txt shows that a longer name does not answer for DOCS.
  fs.addFile("/d/Notes.txt", "x");
  fs.addFile("/d/NOTES.TXT", "x");
  fs.addFile("/d/Readme", "x");
  fs.addFile("/d/Docs.txt", "x");
  fs.addFile("/d/\xc3\xa9t\xc3\xa9.txt", "x");  // UTF-8
  const struct {
    const char* name;
    bool directoryOnly;
    const char* match;  // "" for none
  } cases[] = {
      {"sub", true, "sub"},
      {"Sub", true, "Sub"},
      {"SUB", true, ""},  // two, no exact one
      {"docs", true, "Docs"},
      {"DOCS", false, "Docs"},
      {"readme", false, "Readme"},
      {"readme", true, ""},
      {"Readme", true, ""},
      {"notes.txt", false, ""},
      {"Notes.txt", false, "Notes.txt"},
      {"missing", false, ""},
      {".", true, ""},
      {"..", true, ""},
      {"", false, ""},
      // Only A to Z fold: bytes of other letters stand for themselves.
      {"\xc3\x89t\xc3\x89.txt", false, ""},
      {"\xc3\xa9T\xc3\xa9.TXT", false, "\xc3\xa9t\xc3\xa9.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(matchEntry(fs, "/d", c.name, c.directoryOnly).value_or(""), c.match);
  }
}

TEST(HostPath, ResolvesDirectoriesOneByOneAndKeepsTheRestAsTyped) {
  FakeFileSystem fs;
  fs.addDirectory("/Home/ann/Long Directory");
  fs.addFile("/Home/ann/file", "x");
  using Parts = std::vector<std::string>;
  // Once a component fails, it and the rest are joined as typed: home, gone, ann gives
  // /Home/gone/ann, where only Home took the host spelling. Long does not reach Long Directory,
  // and a file cannot serve as a directory.
  const struct {
    Parts parts;
    const char* path;
    bool found;
  } cases[] = {
      {{}, "/", true},
      {{"Home", "ann"}, "/Home/ann", true},
      {{"home", "ANN", "long directory"}, "/Home/ann/Long Directory", true},
      {{"home", "Long"}, "/Home/Long", false},
      {{"home", "gone", "ann"}, "/Home/gone/ann", false},
      {{"home", "ann", "file"}, "/Home/ann/file", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HostDirectory d = resolveDirectory(fs, c.parts);
    EXPECT_EQ(d.path, c.path);
    EXPECT_EQ(d.found, c.found);
  }
}

}  // namespace
}  // namespace dolv
