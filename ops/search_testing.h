// Test support for the search: a viewer over the fakes with the user's
// actions (a prompt answered, F3, F9) and what they should find, and the
// screen as the command loop redraws it. Only tests include this.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ops/search.h"
#include "ops/viewer_testing.h"
#include "screen/render.h"
#include "text/cp437.h"

namespace dolv {

// Code page 437 bytes as the characters the screen shows for them, typed
// (UTF-8); bytes below 128 stand for themselves.
inline std::string typedCp437(std::string_view bytes) {
  std::string out;
  for (char b : bytes) {
    if (static_cast<unsigned char>(b) < 0x80) {
      out += b;
    } else {
      appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(b)));
    }
  }
  return out;
}

// The characters a row shows (UTF-8), a wide one once, without trailing blanks.
inline std::string shownRow(const TestViewer& t, int r) {
  std::string text;
  for (int c = 1; c <= t.viewer.console.columns(); ++c) {
    const Cell cell = t.viewer.console.readCell(r, c);
    if (cell.width != 0) appendUtf8(text, cell.character);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// One user action and what it should find: a line and column, or line 0 for
// "not found".
struct Step {
  char action;  // '/', '\\', 'F', 'f': the prompt with `text`; '3': F3; '9': F9
  const char* text;
  int line;
  int column;
};

class SearchTest : public ::testing::Test {
 protected:
  void act(char action, const std::string& text = {}) {
    SearchState& s = t.viewer.search;
    if (action == '3') {
      searchDocument(t.viewer, s.searchText, s.foundPosition + 1, s.ignoreCase);
    } else if (action == '9') {
      searchDocument(t.viewer, s.searchText, -(s.foundPosition + 1), s.ignoreCase);
    } else {
      t.terminal.text(text).key("\r");
      promptSearch(t.viewer, action);
    }
  }

  // Runs the steps; a step that should find nothing must beep and leave the
  // search state as it was.
  void run(const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1));
      int beeps = t.terminal.beeps;
      SearchState before = t.viewer.search;
      t.viewer.run.keepRow = 0;
      act(step.action, step.text ? step.text : "");
      const SearchState& s = t.viewer.search;
      if (step.line == 0) {
        EXPECT_EQ(t.terminal.beeps, beeps + 1);
        EXPECT_EQ(shownRow(t, 2), "String \"" + s.searchText + "\" not found");
        EXPECT_EQ(t.viewer.run.keepRow, 2);
        EXPECT_EQ(s.foundColumn, before.foundColumn);
        if (step.action == '3' || step.action == '9') {
          EXPECT_EQ(s.foundPosition, before.foundPosition);
          EXPECT_EQ(s.foundLine, before.foundLine);
        }
      } else {
        EXPECT_EQ(t.terminal.beeps, beeps);
        EXPECT_EQ(s.foundLine, step.line);
        EXPECT_EQ(s.foundColumn, step.column);
        // foundPosition and the index agree on where the hit is.
        const Document& doc = t.viewer.document;
        EXPECT_EQ(doc.textStart + s.foundPosition, lineStart(doc, s.foundLine) + s.foundColumn - 1);
      }
    }
  }

  TestViewer t;
};

// The screen as the command loop redraws it after a search.
inline void redraw(TestViewer& t) {
  Viewer& v = t.viewer;
  RenderInputs in{v.document,
                  v.view,
                  v.marks,
                  v.search,
                  v.run,
                  v.settings.colours,
                  v.settings.documentTitle,
                  v.settings.documentDate};
  redrawScreen(v.console, in);
}

}  // namespace dolv
