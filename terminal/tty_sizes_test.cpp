// The terminal backend at every size a terminal may report: from a pty of
// 24 x 80 to one of 1000 rows, one that reports no size at all, and a storm
// of resizes up to 9999 x 9999. What the terminal stack keeps is sized by the
// terminal (up to its stated maximum, past which the screen is shown cut),
// the way out gives the whole screen back, and the emergency restore string
// comes out whole after all of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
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

// A pseudo-terminal whose output a thread reads all the time, so a frame
// larger than the pty's buffer never blocks the backend that writes it.
class ReadPty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    reader_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    ::close(master_);
    ::close(slave_);
  }
  // Waits until the output holds `text` (at most 20 seconds), then takes
  // the output and starts afresh.
  std::string takeUntil(const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (output_.find(text) != std::string::npos) return std::exchange(output_, {});
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no \"" << vtEscaped(text) << "\" came";
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(output_, {});
  }

  int master_ = -1, slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

constexpr const char* kAltModesSet = "\x1b[?1036;1039h";
constexpr const char* kAltModesBack = "\x1b[?1036;1039r";
constexpr const char* kWholeRegion = "\x1b[r";

// A model of the terminal's size is drawn whole on a terminal of any size;
// one larger than the stated maximum shows its top left part that size. The
// way out gives back the whole screen's scroll region, whatever size the
// terminal reported (a pty that reports 0 x 0 gets no region of the
// description's 24 rows).
TEST_F(ReadPty, EverySizeIsDrawnWholeAndLeftWithTheWholeScreen) {
  const struct {
    const char* name;
    int rows, columns;     // what the pty reports
    const char* lines;     // LINES, or nullptr
    int shownRows, shownColumns;  // the terminal as the backend takes it
  } cases[] = {
      {"24 x 80", 24, 80, nullptr, 24, 80},
      {"60 x 200", 60, 200, nullptr, 60, 200},
      {"1000 rows", 1000, 120, nullptr, 1000, 120},
      {"1200 x 1100, past the maximum", 1200, 1100, nullptr, 1200, 1100},
      {"0 x 0 with LINES=2000", 0, 0, "2000", 2000, 80},
      {"0 x 0", 0, 0, nullptr, 24, 80},
  };
  ScopedEnv term("TERM", "xterm");
  ScopedEnv columns("COLUMNS", nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv lines("LINES", c.lines);
    setSize(master_, c.rows, c.columns);
    TtyTerminal t(slave_);
    ASSERT_TRUE(t.enterFullScreen());
    takeUntil(kAltModesSet);
    ASSERT_EQ(t.rows(), c.shownRows);
    ASSERT_EQ(t.columns(), c.shownColumns);
    const Model model = modelOf(t);
    t.present(model.image());
    const std::string frame = takeUntil("\x1b[?25l");  // the frame's last bytes: its cursor hidden
    t.leaveFullScreen();
    const std::string leave = takeUntil(kAltModesBack);

    VtEmulator vt(c.shownRows, c.shownColumns, VtProfile{8, true, true, true, true, true});
    vt.feed(frame);
    ASSERT_EQ(vt.error(), "");
    auto rowText = [&](int row) {
      std::string text;
      for (int column = 0; column < 12; ++column) text += static_cast<char>(vt.at(row, column).character);
      return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    for (int row = 0; row < model.rows; ++row) {
      ASSERT_EQ(rowText(row), row == model.rows - 1 ? "status" : "row " + std::to_string(row + 1));
      ASSERT_EQ(vt.at(row, model.columns - 1).character, U'|') << "row " << row;
    }
    for (int row = model.rows; row < c.shownRows; ++row) ASSERT_EQ(rowText(row), "") << "row " << row;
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

}  // namespace
}  // namespace dolv
