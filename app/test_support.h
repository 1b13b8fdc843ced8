// Test support: a viewer over the fakes with a document made from lines.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"
#include "ops/viewer.h"
#include "platform/fake_file_system.h"
#include "platform/fake_terminal.h"
#include "screen/console.h"
#include "screen/testing_document.h"

namespace dolv {

struct TestViewer {
  FakeSystem system;
  FakeTerminal terminal{system};
  FakeFileSystem fs;
  Viewer viewer{terminal, fs, system};

  // Fills the document from `lines` joined by `terminator`, and the colours
  // and templates the run sequence would set.
  void load(const std::vector<std::string>& lines, const std::string& terminator = "\r\n") {
    loadTestDocument(viewer.document, fs, lines, terminator);
    setDefaults();
  }

  void setDefaults() {
    ColourTable& t = viewer.settings.colours;
    const int values[6][2] = {{7, 0}, {15, 0}, {15, 1}, {15, 7}, {14, 3}, {12, 7}};
    for (int k = 1; k <= 5; ++k) t.entry[k] = {values[k][0], values[k][1], makeAttribute(values[k][0], values[k][1])};
    viewer.settings.documentDate.clear();
    viewer.settings.documentTitle = "Test";
    viewer.run.keyHintLine = "== Press F1 for Help, PgDn, PgUp, Esc to Quit ==================================";
    viewer.run.statusTemplate = "==\\                                          \\ Line #####:##### Col ####:####===";
    viewer.run.messageField = "\\" + std::string(78, ' ') + "\\";
    (void)viewer.console.enterFullScreen();
  }

  // Row text of the model, without trailing blanks.
  std::string row(int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(viewer.console.readCell(r, c).character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

}  // namespace dolv
