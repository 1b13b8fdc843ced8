// Terminal on a real terminal, described by terminfo. Keys always come from
// /dev/tty, never from a redirected standard input. Before full-screen mode
// the terminal is left alone: plain output goes to standard output as glyphs
// (never as control bytes), and a key wait puts /dev/tty in cbreak mode only
// while it waits. Full-screen mode uses the alternate screen, keypad mode,
// ESC-prefixed Alt keys (xterm's modes 1036 and 1039, saved and put back) and,
// while the viewer uses the mouse, our own mouse modes (1002 button-event
// tracking with SGR reports), which a plain-mode key wait also turns on then.
//
// Every way out puts the terminal back: leaveFullScreen, the destructor,
// exit (atexit), std::terminate, and every signal whose default would end
// the process (tty_signals). Recorded signals are acted on in one place,
// at the next wait, in full screen and in a plain-mode key wait alike: a
// quit signal restores and ends the process by it (the shell sees 128 + n);
// Ctrl-Z leaves, stops, and on resume sets the modes again and redraws. End
// of file or an I/O error on the terminal (its window closed while SIGHUP is
// ignored) ends the viewer as SIGHUP would.
//
// The screen is written by a FrameWriter, which sends only what changed;
// keys are matched against the terminal's terminfo keys and the common
// sequences of KeyTable, with a short delay for the rest of a sequence
// (tty_input).
//
// The description is read in terminfo.cpp, plain mode (output and key
// waits outside full screen) is in tty_plain.cpp.
//
// One TtyTerminal per process: the signal paths reach it through a
// process-wide pointer.
#pragma once

#include <sys/ioctl.h>
#include <termios.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "terminal/frame_writer.h"
#include "terminal/key_decoder.h"
#include "terminal/mouse_report.h"

namespace dolv {

// Whether the locale that LC_ALL, LC_CTYPE and LANG name (the first of them
// set and not empty, as for the character type) is a UTF-8 one: its codeset,
// after the '.' and before any '@', reads UTF-8 or utf8 in any letter case.
// The terminal is taken to speak what the locale says, whether or not the
// locale's own data is installed.
bool localeNamesUtf8(const char* lcAll, const char* lcCtype, const char* lang);

class TtyTerminal : public Terminal {
 public:
  // The terminal is /dev/tty, or `terminalFd` when one is given (a test's
  // pseudo-terminal); the caller keeps that descriptor and closes it.
  explicit TtyTerminal(int terminalFd = -1);
  ~TtyTerminal() override;

  Result<void> enterFullScreen() override;
  void leaveFullScreen() override;
  void useOwnColours() override { ownColours_ = true; }
  void present(const ScreenImage& image) override;
  bool waitForInput(int timeoutMs) override;
  std::string pollKey() override;
  void flushKeys() override;
  bool inputPending() override;
  void beep() override;
  int rows() override;
  int columns() override;
  int mouseButtonCount() override;
  MouseCell mouseCell() override { return mouse_.cell(); }
  bool mouseLeftHeld() override { return mouse_.leftHeld(); }
  bool mouseRightHeld() override { return mouse_.rightHeld(); }
  MousePresses mousePresses() override { return mouse_.takePresses(); }
  void mouseReleaseHeld() override { mouse_.releaseAll(); }
  void mouseMoveTo(MouseCell cell) override { mouse_.moveTo(cell); }
  void mouseSetVisible(bool visible) override { pointerVisible_ = visible; }
  void useMouse(bool on) override;
  void suspend() override;
  void resume() override;
  void writePlain(std::string_view cp437) override;
  bool unicodeGlyphs() const override { return utf8_; }

 private:
  // Button-event tracking with SGR reports, and focus reports (a lost
  // release is then cleared).
  static constexpr const char* kMouseOn = "\x1b[?1002h\x1b[?1006h\x1b[?1004h";
  static constexpr const char* kMouseOff = "\x1b[?1004l\x1b[?1006l\x1b[?1002l";
  enum class Read { Nothing, Consumed, Input };
  Read readOne(int timeoutMs);
  void actOnSignals();
  void putBackPlainWait();
  int openTerminal();
  void keepImage(const ScreenImage& image, int rows, int columns);
  void draw();
  void appendFrame(std::string& out);
  void querySize();
  void setLeaveString();
  void setPlainMouse(bool on);
  void writeOut(const std::string& bytes);
  void enterModes();
  void leaveModes(bool forGood = false);
  bool plainWait(int timeoutMs);
  int plainTty();
  struct winsize plainSize();

  bool utf8_ = false;
  bool fullScreen_ = false;
  bool suspended_ = false;
  int mouseButtons_ = -1;  // -1: not yet known
  bool pointerVisible_ = false;
  bool mouseWanted_ = false;  // reports asked for while the viewer uses the mouse
  bool plainMouse_ = false;   // reports on in plain mode
  struct Screen;
  std::unique_ptr<Screen> screen_;
  int givenFd_ = -1;
  int plainFd_ = -1;
  // A plain-mode key wait in progress: the modes to put back, and its own.
  struct PlainWait {
    int fd = -1;
    struct termios user {};
    struct termios ours {};
  };
  PlainWait* plainWait_ = nullptr;

  // The last image presented, kept so a resize or a resume can show it again.
  std::vector<Cell> cells_;
  std::vector<Cell*> rowAt_;              // where each row of the image is in cells_
  std::vector<const Cell*> frameRows_;  // the image's rows as the terminal's rows show them
  int imageRows_ = 25, imageColumns_ = kScreenColumns;
  int cursorRow_ = 1, cursorColumn_ = 1;
  int cursorLine(int lines) const;  // the terminal row of the model's cursor, -1: none
  bool cursorVisible_ = false;
  bool haveImage_ = false;
  // How the image differs from the one the writer drew last; known only
  // while the writer's last frame was the image before, in the same rows.
  ScreenDamage damage_;
  bool imageDrawn_ = false;        // the writer's last frame is the image kept
  int lines_ = 25, columns_ = 80;  // the terminal's size in full-screen mode
  std::unique_ptr<FrameWriter> writer_;
  std::string enterString_, leaveString_, beepString_;
  std::string leaveModesString_;  // rmkx, smam where margins were turned off, rmcup
  bool ownColours_ = false;
  bool marginsOff_ = false;  // auto margins turned off while in full screen
  bool ownScreen_ = false;   // the terminal puts the user's screen back (rmcup)
  std::string clearBelow_;   // ed, where it does not
  std::unique_ptr<KeyTable> keyTable_;
  std::string frameBytes_;

  KeyDecoder decoder_;
  std::deque<std::string> keys_;
  MouseState mouse_;
  bool mouseChanged_ = false;
  bool sizeChanged_ = false;  // a resize since the last wait returned
  // inputPending found the terminal with nothing to read, and no key look
  // has come since: the pollKey that follows need not look again.
  bool nothingWaiting_ = false;
};

}  // namespace dolv
