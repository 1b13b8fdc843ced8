// Test support for the run: the operations' test viewer with the templates
// and the full-screen mode the run sequence would have set up.
#pragma once

#include <string>
#include <vector>

#include "ops/viewer_testing.h"
#include "screen/button_bar.h"

namespace dolv {

struct AppTestViewer : TestViewer {
  AppTestViewer() { setDefaults(); }

  void load(const std::vector<std::string>& lines, const std::string& terminator = "\r\n") {
    loadLines(lines, terminator);
  }

  void setDefaults() {
    viewer.settings.documentDate.clear();
    viewer.settings.documentTitle = "Test";
    viewer.run.keyHintLine = buildKeyHintLine(false);
    viewer.run.statusTemplate = "==\\                                          \\ Line #####:##### Col ####:####===";
  }
};

}  // namespace dolv
