/*
 * Plays a script of user input and keeps the last frame shown, in place of a real terminal. The
 * builder calls append events to one queue; waitForInput takes pauses and resizes from its front,
 * while pollKey and flushKeys take keys and mouse events and stop at those two. A program that
 * alternates waiting and polling thus meets the events in script order, with time passing only
 * through the fake system's clock.
 */
#include "platform/fake_terminal.h"

#include <algorithm>
#include <stdexcept>

#include "text/cp437.h"
#include "text/decode.h"

namespace dolv {

FakeTerminal& FakeTerminal::key(std::string keyString) {
  script_.push_back({Event::Kind::Key, std::move(keyString)});
  return *this;
}

FakeTerminal& FakeTerminal::ext(int scanCode) {
  // The NUL is built by count, because a literal "\0" would convert to an empty string and leave
  // the scan code alone.
  return key(std::string(1, '\0') + static_cast<char>(scanCode));
}

FakeTerminal& FakeTerminal::text(const std::string& chars) {
  // A character typed outside ASCII is one key of its UTF-8 bytes, as the
  // terminal's key decoder hands it over; a byte that starts none is a key
  // of its own.
  for (std::size_t i = 0; i < chars.size();) {
    const auto length = static_cast<std::size_t>(text::readChar(Charset::Utf8, std::string_view(chars).substr(i)).length);
    key(chars.substr(i, length));
    i += length;
  }
  return *this;
}

FakeTerminal& FakeTerminal::mousePress(int row, int column, bool right) {
  script_.push_back({Event::Kind::Press, {}, row, column, right});
  return *this;
}

FakeTerminal& FakeTerminal::mouseRelease(int row, int column, bool right) {
  script_.push_back({Event::Kind::Release, {}, row, column, right});
  return *this;
}

FakeTerminal& FakeTerminal::mouseMove(int row, int column) {
  script_.push_back({Event::Kind::Move, {}, row, column});
  return *this;
}

FakeTerminal& FakeTerminal::resize(int rows, int columns) {
  script_.push_back({Event::Kind::Resize, {}, rows, columns});
  return *this;
}

FakeTerminal& FakeTerminal::pause(double seconds) {
  script_.push_back({Event::Kind::Pause, {}, 0, 0, false, seconds});
  return *this;
}

std::string FakeTerminal::rowText(int row) const {
  std::string text;
  if (row < 1 || row > frameRows_) return text;
  const auto* cells = frame_.data() + static_cast<std::ptrdiff_t>(row - 1) * frameColumns_;
  for (int c = 0; c < frameColumns_; ++c) {
    // The right half of a wide character has width 0 and adds nothing, so after a wide character
    // an index into the text is no longer a column.
    if (cells[c].width == 0) continue;
    const int code = unicodeToCp437(cells[c].character);
    text += code < 0 ? '?' : static_cast<char>(code);
  }
  return text;
}

std::string FakeTerminal::rowUtf8(int row) const {
  std::string text;
  if (row < 1 || row > frameRows_) return text;
  const auto* cells = frame_.data() + static_cast<std::ptrdiff_t>(row - 1) * frameColumns_;
  for (int c = 0; c < frameColumns_; ++c) {
    if (cells[c].width == 0) continue;
    appendUtf8(text, cells[c].character);
    for (char32_t mark : cells[c].marks)
      if (mark) appendUtf8(text, mark);
  }
  return text;
}

std::uint8_t FakeTerminal::attributeAt(int row, int column) const {
  if (row < 1 || row > frameRows_ || column < 1 || column > frameColumns_) return 0;
  return frame_[static_cast<std::size_t>((row - 1) * frameColumns_ + column - 1)].attribute;
}

Result<void> FakeTerminal::enterFullScreen() {
  if (!enterFailure.empty()) return fail(enterFailure);
  fullScreen_ = true;
  return {};
}

void FakeTerminal::present(const ScreenImage& image) {
  ++presents;
  const ScreenDamage& d = image.damage;
  const std::ptrdiff_t width = image.columns;
  // A row the damage record calls unchanged must equal the old frame, or an exception fails the
  // test. A first frame, a changed size or an unknown record leaves nothing to compare. The check
  // has to come before the frame is overwritten below.
  if (d.known && presents > 1 && image.rows == frameRows_ && image.columns == frameColumns_) {
    for (int r = 0; r < image.rows; ++r) {
      if (d.rowChanged(r)) continue;
      // Inside the scrolled region an unchanged row is one that only moved: with a scroll of 1,
      // new row 5 must equal old row 6. Rows outside it must match in place.
      const int from = r >= d.scrollTop && r <= d.scrollBottom ? r + d.scroll : r;
      if (from < 0 || from >= frameRows_ ||
          !std::equal(image.row(r), image.row(r) + width, frame_.begin() + from * width))
        throw std::logic_error("the damage record calls row " + std::to_string(r + 1) + " unchanged");
    }
  }
  frameRows_ = image.rows;
  frameColumns_ = image.columns;
  frame_.resize(static_cast<std::size_t>(image.rows * width));
  for (int r = 0; r < image.rows; ++r) std::copy_n(image.row(r), width, frame_.begin() + r * width);
}

void FakeTerminal::apply(const Event& event) {
  int b = event.right ? 1 : 0;
  switch (event.kind) {
    case Event::Kind::Press:
      held_[b] = true;
      (event.right ? presses_.right : presses_.left)++;
      cell_ = {event.row, event.column};
      break;
    case Event::Kind::Release:
      held_[b] = false;
      cell_ = {event.row, event.column};
      break;
    case Event::Kind::Move:
      cell_ = {event.row, event.column};
      break;
    case Event::Kind::Pause:
      system_.advance(event.seconds);
      break;
    case Event::Kind::Resize:
      setSize(event.row, event.column);
      break;
    case Event::Kind::Key:
      break;
  }
}

bool FakeTerminal::waitForInput(int timeoutMs) {
  idlePolls_ = 0;
  if (mouseReporting) ++waitsWithMouseReports;
  if (!script_.empty() && script_.front().kind == Event::Kind::Resize) {
    apply(script_.front());
    script_.pop_front();
    return true;
  }
  if (!script_.empty() && script_.front().kind == Event::Kind::Pause) {
    double seconds = script_.front().seconds;
    // A pause of 2.5 seconds under a timeout of 1000 ms takes three waits: two time out, leaving
    // 1.5 and 0.5, and the third uses up the rest and tells whether anything follows. A negative
    // timeout takes the whole pause at once.
    if (timeoutMs >= 0 && seconds > timeoutMs / 1000.0) {
      // The wait ends first; the rest of the pause stays in the script.
      script_.front().seconds -= timeoutMs / 1000.0;
      system_.advance(timeoutMs / 1000.0);
      return false;
    }
    system_.advance(seconds);
    script_.pop_front();
    return !script_.empty();
  }
  if (!script_.empty()) return true;
  // Nothing could ever end this wait, so it throws and the test fails instead of hanging.
  if (timeoutMs < 0) throw std::runtime_error("FakeTerminal: the script ran out while the program waits for a key");
  system_.advance(timeoutMs / 1000.0);
  return false;
}

std::string FakeTerminal::pollKey() {
  while (!script_.empty()) {
    Event& front = script_.front();
    if (front.kind == Event::Kind::Pause || front.kind == Event::Kind::Resize) break;
    if (front.kind == Event::Kind::Key) {
      std::string k = front.keyString;
      script_.pop_front();
      held_[0] = held_[1] = false;  // any key clears a held button, as the real backend does
      idlePolls_ = 0;
      return k;
    }
    // One call can take a press and its release on the way to the next key; the press count then
    // keeps what the held state no longer shows.
    apply(front);
    script_.pop_front();
  }
  // The clock stands still while polling, so a loop that never waits would spin forever. A wait or
  // a key resets the count.
  if (++idlePolls_ > 1000000) throw std::runtime_error("FakeTerminal: polled a million times without waiting");
  return {};
}

void FakeTerminal::flushKeys() {
  while (!script_.empty() && script_.front().kind != Event::Kind::Pause &&
         script_.front().kind != Event::Kind::Resize) {
    // Only keys are discarded; mouse events still update the buttons and the position.
    if (script_.front().kind != Event::Kind::Key) apply(script_.front());
    script_.pop_front();
  }
}

MousePresses FakeTerminal::mousePresses() {
  MousePresses p = presses_;
  // Reading the counts clears them, so a press is reported once.
  presses_ = {};
  return p;
}

}  // namespace dolv
