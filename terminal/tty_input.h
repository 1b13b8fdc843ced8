// Terminal input with its escape timing. Keys come in as bytes; an ESC may
// be the Esc key or the start of a key's sequence, so after an ESC that could
// still grow into a longer sequence of the key table the reader waits up to
// the escape delay for the rest, and a UTF-8 character cut in the middle
// waits for its other bytes. The waits sleep (ppoll): an idle viewer uses
// no CPU. End of file or an I/O error on the terminal is recorded as a
// hang-up (noteTerminalGone), never read as "no key yet".
#pragma once

#include <deque>
#include <string>

#include "terminal/key_decoder.h"
#include "terminal/mouse_report.h"

namespace dolv {

double monotonicMs();

// Waits until `fd` is readable, at most `timeoutMs` (-1: no limit), or until
// one of the terminal's signals is recorded, also one that comes just before
// the sleep. Returns >0 readable (a hang-up or an error counts: the read that
// follows sees it), 0 timeout, -1 a signal is pending.
int waitReadable(int fd, int timeoutMs);

// The bytes of the terminal as decoder items: the longest sequence of the
// key table at an ESC becomes its code.
class TtySource : public InputSource {
 public:
  TtySource(int fd, const KeyTable& table, int escapeDelayMs) : fd_(fd), table_(table), delay_(escapeDelayMs) {}

  // A key begins: its first item may wait for a signal too; the rest of it
  // does not (a resize between the two halves of a sequence must not turn
  // its ESC into the Esc key).
  void beginKey() { reads_ = 0; }
  InputItem next(int timeoutMs, bool rawByte) override;
  bool holding() const { return !held_.empty(); }
  void clear() { held_.clear(); }
  // The last read took all the terminal had (it did not fill its buffer)
  // less than `ms` ago: whatever came since came after it.
  bool drainedWithin(double ms) const { return lastReadMs_ >= 0 && !lastReadFull_ && monotonicMs() - lastReadMs_ < ms; }

 private:
  bool fill(int timeoutMs);
  bool fillMore(int timeoutMs);
  bool readSome();

  int fd_;
  const KeyTable& table_;
  int delay_;
  std::string held_;
  int reads_ = 0;           // items read since the key began
  double lastReadMs_ = -1;  // when the last read that got bytes ended; -1: none yet
  bool lastReadFull_ = false;
};

// Plain mode: reads what has arrived on `fd` (the rest of an escape sequence
// with the same short delay as in full screen) and decodes it with the fixed
// sequence table. Keys go to `keys`; clicks to `mouse` (the wheel does
// nothing here). Returns true when a mouse report came.
bool readPlainInput(int fd, std::deque<std::string>& keys, MouseState& mouse);

}  // namespace dolv
