// Test support: a viewer over the fakes whose document is built by hand
// from a text (screen/document_testing.h). Only tests include this.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "ops/viewer.h"
#include "platform/fake_file_system.h"
#include "platform/fake_system.h"
#include "platform/fake_terminal.h"
#include "screen/console.h"
#include "screen/document_testing.h"
#include "text/cp437.h"

namespace dolv {

struct TestViewer {
  static constexpr std::int32_t kTextStart = 777;
  static constexpr const char* kProgramPath = "/usr/local/bin/notes";

  FakeSystem system;
  FakeTerminal terminal{system};
  FakeFileSystem fs;
  Viewer viewer{terminal, fs, system};

  TestViewer() {
    ColourTable& t = viewer.settings.colours;
    const int values[6][2] = {{7, 0}, {7, 0}, {15, 1}, {15, 7}, {14, 3}, {12, 7}};
    for (int k = 1; k <= 5; ++k) t.entry[k] = {values[k][0], values[k][1], makeAttribute(values[k][0], values[k][1])};
    viewer.run.messageField = "\\" + std::string(78, ' ') + "\\";
    (void)viewer.console.enterFullScreen();
  }

  void loadText(const std::string& text, const std::string& terminator = "\n") {
    loadTestText(viewer.document, fs, text, terminator, kTextStart, kProgramPath);
  }

  void loadLines(const std::vector<std::string>& lines, const std::string& terminator = "\n") {
    loadTestDocument(viewer.document, fs, lines, terminator, kTextStart, kProgramPath);
  }

  // Row text of the console model, without trailing blanks.
  std::string row(int r) const {
    std::string text;
    for (int c = 1; c <= kScreenColumns; ++c)
      text += static_cast<char>(unicodeToCp437(viewer.console.readCell(r, c).character));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

}  // namespace dolv
