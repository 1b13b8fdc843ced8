// Scripted Terminal for unit tests. The script is a queue of events: key
// strings, mouse reports and pauses; waits consume pauses and advance the
// FakeSystem clock, so no test sleeps. Every presented frame is kept, and
// rowText/attributeAt read the last one. A wait without a time limit on an
// empty script throws, so a test that forgot a key fails instead of hanging.
// flushKeys discards the events up to the next pause: a key meant to arrive
// after a flush (a prompt answered later) goes behind pause(0). A frame whose
// damage record claims a row unchanged or moved that is not throws: every
// test that presents checks the record the console keeps.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/fake_system.h"
#include "platform/terminal.h"

namespace dolv {

class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(FakeSystem& system, int rows = 25, int columns = 80)
      : system_(system), rows_(rows), columns_(columns) {}

  // Script building.
  FakeTerminal& key(std::string keyString);       // one key string ("\0H" for Up: use ext())
  FakeTerminal& ext(int scanCode);                // NUL + scan code
  FakeTerminal& text(const std::string& chars);   // one key per character (UTF-8)
  FakeTerminal& mousePress(int row, int column, bool right = false);
  FakeTerminal& mouseRelease(int row, int column, bool right = false);
  FakeTerminal& mouseMove(int row, int column);   // motion while held
  FakeTerminal& pause(double seconds);            // time passes before the next event
  // The terminal takes this size; the wait that meets it ends, as a real
  // terminal's wait ends on a resize (keys behind it wait for that wait).
  FakeTerminal& resize(int rows, int columns);
  bool scriptEmpty() const { return script_.empty(); }

  // The last presented frame.
  // A row as code page 437 bytes, one a cell ('?' for a character code
  // page 437 lacks; a wide character's right half gives none).
  std::string rowText(int row) const;
  // A row as UTF-8: every cell's character and marks, right halves left out.
  std::string rowUtf8(int row) const;
  std::uint8_t attributeAt(int row, int column) const;
  const std::vector<Cell>& lastFrame() const { return frame_; }
  int lastFrameRows() const { return frameRows_; }
  int lastFrameColumns() const { return frameColumns_; }

  Result<void> enterFullScreen() override;
  void leaveFullScreen() override { fullScreen_ = false; }
  bool isFullScreen() const { return fullScreen_; }
  void useOwnColours() override { ownColours = true; }
  void present(const ScreenImage& image) override;
  bool waitForInput(int timeoutMs) override;
  std::string pollKey() override;
  void flushKeys() override;
  // Input waits when the script holds an event before its next pause.
  bool inputPending() override {
    return !script_.empty() && script_.front().kind != Event::Kind::Pause && script_.front().kind != Event::Kind::Resize;
  }
  void beep() override { ++beeps; }
  int rows() override { return rows_; }
  int columns() override { return columns_; }
  int mouseButtonCount() override { return mouseButtons; }
  MouseCell mouseCell() override { return cell_; }
  bool mouseLeftHeld() override { return held_[0]; }
  bool mouseRightHeld() override { return held_[1]; }
  MousePresses mousePresses() override;
  void mouseReleaseHeld() override { held_[0] = held_[1] = false; }
  void mouseMoveTo(MouseCell cell) override { cell_ = cell; }
  void mouseSetVisible(bool visible) override { pointerVisible = visible; }
  void useMouse(bool on) override { mouseReporting = on; }
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }
  void writePlain(std::string_view cp437) override { plainOutput.append(cp437); }
  bool unicodeGlyphs() const override { return utf8; }

  void setSize(int rows, int columns) { rows_ = rows; columns_ = columns; }

  int beeps = 0;
  int presents = 0;
  int suspends = 0;
  int resumes = 0;
  int mouseButtons = 0;  // 2 to act as a terminal with mouse reporting
  bool pointerVisible = false;
  bool ownColours = false;
  bool mouseReporting = false;
  int waitsWithMouseReports = 0;
  std::string plainOutput;
  bool utf8 = true;
  std::string enterFailure;  // when set, enterFullScreen fails with it

 private:
  struct Event {
    enum class Kind { Key, Press, Release, Move, Pause, Resize } kind;
    std::string keyString;
    int row = 0, column = 0;
    bool right = false;
    double seconds = 0;
  };
  void apply(const Event& event);

  FakeSystem& system_;
  int rows_, columns_;
  std::deque<Event> script_;
  std::vector<Cell> frame_;
  int frameRows_ = 0;
  int frameColumns_ = 0;
  bool fullScreen_ = false;
  MouseCell cell_;
  bool held_[2] = {false, false};
  MousePresses presses_;
  long idlePolls_ = 0;
};

}  // namespace dolv
