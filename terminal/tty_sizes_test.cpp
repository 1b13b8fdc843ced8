// The terminal backend at every size a terminal may report: from a pty of
// 24 x 80 to one of 1000 rows, one that reports no size at all, and a storm
// of resizes up to 9999 x 9999. What the terminal stack keeps is sized by the
// terminal (up to its stated maximum, past which the screen is shown cut),
// the way out gives the whole screen back, and the emergency restore string
// comes out whole after all of it. And signal keys typed in a burst flush
// nothing the viewer wrote. Each case runs in a child on a pty of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/pty_testing.h"
#include "terminal/tty_terminal.h"
#include "terminal/vt_emulator_testing.h"

namespace dolv {
namespace {

// The model of a terminal's size, as the viewer sizes it: each row starts
// with its number, ends with a bar in its last column, and the last row is
// the status row. Blank elsewhere, so a large one costs little to send.
struct Model {
  int rows, columns;
  std::vector<Cell> cells;
  Model(int r, int c) : rows(r), columns(c), cells(static_cast<std::size_t>(r) * static_cast<std::size_t>(c)) {
    for (int row = 0; row < rows; ++row) {
      put(row, 0, row == rows - 1 ? "status" : "row " + std::to_string(row + 1));
      if (columns > 12) put(row, columns - 1, "|");
    }
  }
  void put(int row, int column, const std::string& text) {
    for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < columns; ++i)
      cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column) + i] =
          Cell{static_cast<char32_t>(text[i]), 0x07};
  }
  ScreenImage image() const {
    ScreenImage i;
    i.rows = rows;
    i.columns = columns;
    i.cells = cells.data();
    return i;
  }
};

// The model a viewer sized by the terminal `t` would draw.
Model modelOf(TtyTerminal& t) {
  return Model(std::clamp(t.rows(), 1, kMaxTerminalRows), std::clamp(t.columns(), 1, kMaxTerminalColumns));
}

void setSize(int fd, int rows, int columns) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ::ioctl(fd, TIOCSWINSZ, &size);
}

// An environment variable set or unset for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

constexpr const char* kAltModesSet = "\x1b[?1036;1039h";
constexpr const char* kAltModesBack = "\x1b[?1036;1039r";
constexpr const char* kWholeRegion = "\x1b[r";

// A model of the terminal's size is drawn whole on a terminal of any size;
// one larger than the stated maximum shows its top left part that size. The
// way out gives back the whole screen's scroll region, whatever size the
// terminal reported (a pty that reports 0 x 0 gets no region of the
// description's 24 rows).
TEST(TtyTerminalSizes, EverySizeIsDrawnWholeAndLeftWithTheWholeScreen) {
  const struct {
    const char* name;
    int rows, columns;            // what the pty reports
    const char* lines;            // LINES, or nullptr
    int shownRows, shownColumns;  // the terminal as the backend takes it
  } cases[] = {
      {"24 x 80", 24, 80, nullptr, 24, 80},
      {"60 x 200", 60, 200, nullptr, 60, 200},
      {"1000 rows", 1000, 120, nullptr, 1000, 120},
      {"1200 x 1100, past the maximum", 1200, 1100, nullptr, 1200, 1100},
      {"0 x 0 with LINES=2000", 0, 0, "2000", 2000, 80},
      {"0 x 0", 0, 0, nullptr, 24, 80},
  };
  ScopedEnv columns("COLUMNS", nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv lines("LINES", c.lines);  // the child has the environment of the moment it starts
    PtyChild child(
        [&c] {
          TtyTerminal t;
          if (!t.enterFullScreen()) return 1;
          if (t.rows() != c.shownRows || t.columns() != c.shownColumns) return 2;
          t.present(modelOf(t).image());
          t.leaveFullScreen();
          return 0;
        },
        "xterm", c.rows, c.columns);
    ASSERT_TRUE(child.readUntil(kAltModesBack));
    const int status = child.finish();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    // The frame runs from the end of the mode strings to its cursor hidden;
    // the way out follows it.
    const std::string& out = child.output();
    const std::string_view hidden = "\x1b[?25l";
    const std::size_t from = out.find(kAltModesSet) + std::string_view(kAltModesSet).size();
    const std::size_t to = out.find(hidden, from) + hidden.size();
    ASSERT_GT(to, from);
    const std::string frame = out.substr(from, to - from), leave = out.substr(to);

    VtEmulator vt(c.shownRows, c.shownColumns, VtProfile{8, true, true, true, true, true});
    vt.feed(frame);
    ASSERT_EQ(vt.error(), "");
    const int modelRows = std::min(c.shownRows, kMaxTerminalRows);
    const int modelColumns = std::min(c.shownColumns, kMaxTerminalColumns);
    auto rowText = [&](int row) {
      std::string text;
      for (int column = 0; column < 12; ++column) text += static_cast<char>(vt.at(row, column).character);
      return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    for (int row = 0; row < modelRows; ++row) {
      ASSERT_EQ(rowText(row), row == modelRows - 1 ? "status" : "row " + std::to_string(row + 1));
      ASSERT_EQ(vt.at(row, modelColumns - 1).character, U'|') << "row " << row;
    }
    for (int row = modelRows; row < c.shownRows; ++row) ASSERT_EQ(rowText(row), "") << "row " << row;
    EXPECT_NE(leave.find(kWholeRegion), std::string::npos) << vtEscaped(leave);
    EXPECT_EQ(leave.find("\x1b[1;"), std::string::npos) << "no region of a guessed size: " << vtEscaped(leave);
  }
}

// A storm of resizes, up to 9999 x 9999 and down to no size at all, with
// models of each size drawn on the way: nothing writes past what the
// terminal stack keeps, and a fault after it still puts the terminal back
// with the whole restore string (alternate screen left, mouse reporting and
// keypad off, cursor shown, the whole screen's scroll region).
TEST(TtyTerminalSizes, ResizeStormKeepsTheRestoreWhole) {
  PtyChild child([] {
    TtyTerminal t;
    if (!t.enterFullScreen()) return 1;
    t.useMouse(true);
    std::mt19937 rng(21);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int fixed[][2] = {{9999, 9999}, {0, 0}, {1, 1}, {1000, 1000}, {24, 80}, {9999, 1}, {1, 9999}};
    for (int i = 0; i < 40; ++i) {
      int rows = 1 + pick(9999), columns = 1 + pick(9999);
      if (i % 3 == 0) rows = fixed[i / 3 % 7][0], columns = fixed[i / 3 % 7][1];
      setSize(0, rows, columns);  // the kernel sends SIGWINCH: the wait acts on it and redraws
      t.waitForInput(0);
      if (i % 4 == 0) t.present(modelOf(t).image());
    }
    setSize(0, 25, 80);
    t.waitForInput(0);
    Model last(25, 80);
    last.put(0, 0, "STORM OVER");
    t.present(last.image());
    std::abort();
  });
  ASSERT_TRUE(child.readUntil("STORM OVER"));
  const int status = child.finish();
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "wait status " << status;
  const std::string after = child.output().substr(child.output().rfind("STORM OVER"));
  for (const char* part : {"\x1b[?1002l", "\x1b[?1006l", "\x1b[?1l", "\x1b[?25h", kWholeRegion, "\x1b[?1049l", kAltModesBack})
    EXPECT_NE(after.find(part), std::string::npos) << vtEscaped(part) << " missing from " << vtEscaped(after);
}

// Signal characters typed in a burst while the viewer runs (two Ctrl-C, a
// Ctrl-\ among random keys) never make the tty flush what the viewer has
// written and the terminal has not read yet: a frame, or the restore string
// written on the way out. The signals are ignored here, so the burst reaches
// a viewer that goes on; the terminal modes come back as they were.
TEST(TtyTerminalSizes, SignalCharactersInABurstFlushNoOutput) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  PtyChild child([&ready] {
    ::signal(SIGINT, SIG_IGN);  // as under nohup: the signal is ignored, the flush is the tty's
    ::signal(SIGQUIT, SIG_IGN);
    struct termios before {}, during {}, after {};
    ::tcgetattr(0, &before);
    TtyTerminal t;
    if (!t.enterFullScreen()) return 1;
    ::tcgetattr(0, &during);
    for (int round = 0; round < 20; ++round) {
      Model model(25, 80);
      model.put(1 + round, 0, "ROUND " + std::to_string(round));  // a row of its own: sent whole
      t.present(model.image());
      if (::write(ready[1], "r", 1) != 1) return 2;
      for (int waits = 0; waits < 100; ++waits) {
        t.waitForInput(100);
        std::string key;
        while (!(key = t.pollKey()).empty() && key != "n") {
        }
        if (key == "n") break;
      }
    }
    t.leaveFullScreen();
    ::tcgetattr(0, &after);
    if ((during.c_lflag & NOFLSH) == 0) return 3;
    if (after.c_lflag != before.c_lflag) return 4;
    return 0;
  });
  ::close(ready[1]);
  std::mt19937 rng(6);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pollfd p{ready[0], POLLIN, 0};
    char byte = 0;
    ASSERT_TRUE(::poll(&p, 1, 5000) == 1 && ::read(ready[0], &byte, 1) == 1);
    // The frame is written and unread: the burst comes now.
    std::string burst;
    for (int i = 0; i < 12; ++i) burst += static_cast<char>('a' + rng() % 13);  // never 'n'
    // One character each, inserted by place: g++ -O3 takes an insert of a C
    // string here for a copy of unbounded size (-Wrestrict).
    burst.insert(burst.begin() + static_cast<std::ptrdiff_t>(rng() % burst.size()), '\x03');
    burst.insert(burst.begin() + static_cast<std::ptrdiff_t>(rng() % burst.size()), round % 2 ? '\x1c' : '\x03');
    child.type(burst);
    ASSERT_TRUE(child.readUntil("ROUND " + std::to_string(round))) << "the frame was flushed";
    child.type("n");
  }
  ::close(ready[0]);
  const int status = child.finish();
  ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no NOFLSH in full screen, 4: the modes did not come back";
}

}  // namespace
}  // namespace dolv
