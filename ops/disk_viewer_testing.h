// Test support: a viewer over the fakes that writes to the real disk (its
// document lives in memory, the print spooler is started for real), with
// small helpers for the files a copy writes. Only tests include this.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/file_spec.h"
#include "ops/copy.h"
#include "ops/viewer.h"
#include "platform/fake_file_system.h"
#include "platform/fake_system.h"
#include "platform/fake_terminal.h"
#include "platform/posix_file_system.h"
#include "platform/posix_system.h"
#include "screen/console.h"
#include "screen/document_testing.h"
#include "text/cp437.h"

namespace dolv {

// The real disk, with a moment between the copy dialog's question and the
// write in which another program may act: `beforeOpen` runs once, as the
// next destination is opened.
class HookedFileSystem : public PosixFileSystem {
 public:
  std::function<void()> beforeOpen;

 protected:
  Result<std::unique_ptr<OutputFile>> openWriter(const std::string& path, OpenMode mode,
                                                 const FileIdentity* asked) override {
    if (auto act = std::exchange(beforeOpen, nullptr)) act();
    return PosixFileSystem::openWriter(path, mode, asked);
  }
};

// Fake in everything but the print spooler, which is started for real.
class SpoolingSystem : public FakeSystem {
 public:
  Result<std::unique_ptr<OutputFile>> openSpooler(const std::vector<std::string>& argv) override {
    return real_.openSpooler(argv);
  }

 private:
  PosixSystem real_{0, nullptr};
};

// A viewer writing to the real disk; its document lives in memory.
struct DiskViewer {
  SpoolingSystem system;
  FakeTerminal terminal{system};
  FakeFileSystem documents;
  HookedFileSystem fs;
  Viewer viewer{terminal, fs, system};

  explicit DiskViewer(const std::vector<std::string>& lines) {
    ColourTable& t = viewer.settings.colours;
    for (int k = 1; k <= 5; ++k) t.entry[k] = {7, 0, makeAttribute(7, 0)};
    viewer.run.messageField = "\\" + std::string(78, ' ') + "\\";
    (void)viewer.console.enterFullScreen();
    loadTestDocument(viewer.document, documents, lines, "\r\n", 500, "/notes");
  }

  // What a copy of lines 1 to the last writes: the last line keeps only the CR.
  std::string allLines() const {
    std::string text = documents.files.at("/notes")->substr(500);
    return text.substr(0, text.size() - 1);
  }

  std::string row(int r) const {
    std::string text;
    for (int c = 1; c <= kScreenColumns; ++c)
      text += static_cast<char>(unicodeToCp437(viewer.console.readCell(r, c).character));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::string statusRow() const { return row(viewer.view.pageLines + 5); }

  // A copy to `name` as the dialog makes it: checked, then written to the
  // host path of the check.
  void copyTo(const std::string& name, char mode) {
    FileSpec spec = EXTFSPEC(fs, name, "");
    if (spec.specStatus != SpecStatus::Valid)
      ADD_FAILURE() << name << " has status " << static_cast<int>(spec.specStatus);
    writeLines(viewer, 1, viewer.document.lineCount, spec.hostPath, mode);
  }
};

inline std::vector<std::string> manyLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i) + " " + std::string(50, 'x'));
  return lines;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes, mode_t mode) {
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

inline std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    ::closedir(d);
  }
  return names;
}

}  // namespace dolv
