// Prompts, questions and messages on a screen narrower than they are.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "app/run_testing.h"
#include "app/window_fit.h"
#include "screen/screen_size.h"

namespace dolv {
namespace {

// A viewer of 40 x 10 in the whole window, over a text of '#' lines, so
// that any of the text left beside a prompt shows.
struct NarrowViewer : AppTestViewer {
  explicit NarrowViewer(int columns = 40) {
    terminal.setSize(10, columns);
    viewer.view.fitWindow = true;
    startScreenSize(viewer.console, viewer.view, false);
    watchTerminalSize(viewer);
    load(std::vector<std::string>(30, std::string(100, '#')));
    fs.addDirectory("/docs");
    fs.addFile("/docs/exist.txt", "there\n");
    fs.cwd = "/docs";
  }
  // Carries out the command of the first key, with the other keys scripted;
  // the last frame is the one the command waits with when they run out.
  void run(const std::string& keys) {
    const std::size_t first = keys[0] == '\0' ? 2 : 1;
    terminal.pause(0).text(keys.substr(first));
    redrawScreen(viewer);
    try {
      runCommand(viewer, keyCode(keys.substr(0, first)));
      viewer.console.present();
    } catch (const std::runtime_error&) {
    }
  }
  std::string shown(int row) const {
    std::string text = terminal.rowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST(NarrowScreen, PromptRowsShowNothingOfTheTextBesideThem) {
  const struct {
    const char* name;
    std::string keys;
    std::vector<std::string> rows;  // from row 2; the rows a prompt writes on
    int first = 2;
  } cases[] = {
      {"the search prompt",
       "/a very long search text that goes past forty",
       {"Search for what character string? a very", " long search text that goes past forty"}},
      {"the line prompt", "G" + std::string(30, '1'), {"Goto which line? " + std::string(23, '1'), std::string(7, '1')}},
      // Questions go on at a word that does not fit (lines marked: the
      // longer question).
      {"the copy question", std::string("\0.", 2), {"COPY <F>ile, <M>arked text, or <S>creen", "(F, M, S, or Esc)?"}},
      {"the print question", std::string("\0\x19", 2), {"PRINT <F>ile, <M>arked text, or <S>creen", "(F, M, S, or Esc)?"}},
      {"the question about a file that exists",
       std::string("\0.Fexist.txt\r", 13),
       {"File already exists (A=append,", "O=overwrite, Esc=stop)?"},
       4},
      // The search text is cut, never the words that say what happened.
      {"the failed search", "/a very long search text that goes past forty\r", {"String \"a very long search te\" not found"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NarrowViewer t;
    t.viewer.marks.markTop = 1;
    t.viewer.marks.markBottom = 1;
    const std::uint8_t status = t.viewer.settings.colours.status().attribute;
    t.run(c.keys);
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      const int row = c.first + static_cast<int>(k);
      EXPECT_EQ(t.shown(row), c.rows[k]) << row;
      // A row the prompt ran on to is the prompt's to its edge.
      if (k > 0) {
        for (int column = 1; column <= 40; ++column) EXPECT_EQ(t.terminal.attributeAt(row, column), status) << column;
      }
    }
    EXPECT_EQ(t.terminal.rowText(c.first + static_cast<int>(c.rows.size())).substr(0, 40), std::string(40, '#'));
  }
}

TEST(NarrowScreen, QuestionsGoOnAtAWordOnAnyWidth) {
  NarrowViewer t(12);
  t.viewer.marks.markTop = 1;
  t.viewer.marks.markBottom = 1;
  t.run(std::string("\0.", 2));
  const std::vector<std::string> rows = {"COPY <F>ile,", "<M>arked", "text, or", "<S>creen (F,", "M, S, or", "Esc)?"};
  for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(t.shown(2 + static_cast<int>(k)), rows[k]);
}

}  // namespace
}  // namespace dolv
