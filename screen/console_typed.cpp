// The console's typed text: a line read at the cursor as the user types it,
// and typed text printed back as its characters (screen/console.h). Typed
// text is UTF-8, whatever the document's charset, so a character outside
// code page 437 is echoed as itself.
#include "screen/console.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "text/decode.h"
#include "text/unicode.h"

namespace dolv {
namespace {

// Long enough for any prompt answer; keeps an entry from running off its rows.
constexpr std::size_t kMaxEntry = 200;

}  // namespace

int Console::putCharacter(char32_t c, std::string_view utf8) {
  if (c < 0x80) {
    putGlyph(static_cast<std::uint8_t>(c));
    return 1;
  }
  const int width = text::displayWidth(c);
  if (width < 0) c = 0xFFFD;
  int cells = width < 0 ? 1 : width;
  if (cells > 0) {
    if (wrapPending_) wrapToNextRow();
    if (cells == 2 && cursorColumn_ == columns_) {
      // No room for both halves: the character starts the next row.
      putCell(cursorRow_, cursorColumn_, Cell{' ', currentAttribute()});
      wrapPending_ = true;
      wrapToNextRow();
      ++cells;
    }
    writeCell(cursorRow_, cursorColumn_, Cell{c, currentAttribute(), static_cast<std::uint8_t>(width < 0 ? 1 : width)});
    markPrinted(cursorRow_);
    cursorColumn_ += width < 0 ? 1 : width;
    if (cursorColumn_ > columns_) {
      cursorColumn_ = columns_;
      wrapPending_ = true;
    }
  }
  emitPlain(utf8);
  return cells;
}

void Console::printCharacters(std::string_view utf8, bool lineBreak) {
  while (!utf8.empty()) {
    const text::CharRead r = text::readChar(Charset::Utf8, utf8);
    const std::string_view spelled = utf8.substr(0, static_cast<std::size_t>(r.length));
    putCharacter(r.valid ? r.character : 0xFFFD, r.valid ? spelled : "\xef\xbf\xbd");
    utf8.remove_prefix(spelled.size());
  }
  if (lineBreak) newLine();
}

std::string Console::readLine() {
  std::string line;
  // The bytes and the cells of each character typed, so that Backspace
  // takes a whole character back: a wide one (or one that went to the next
  // row for want of room) takes more than one cell, a combining mark none.
  struct Typed {
    std::uint8_t bytes, cells;
  };
  std::vector<Typed> typed;
  cursorVisible_ = true;
  dirty_ = true;
  while (true) {
    std::string key = pollKey();
    if (key.empty()) {
      waitForInput(-1);
      continue;
    }
    if (key[0] == '\0') continue;  // extended keys do not edit the entry
    const text::CharRead r = text::readChar(Charset::Utf8, key);
    if (!r.valid || static_cast<std::size_t>(r.length) != key.size()) continue;
    const char32_t c = r.character;
    if (c == kKeyEnter) break;
    if (c == kKeyEsc) {
      line = "\x1b";
      break;
    }
    if (c == kKeyBackspace) {
      if (typed.empty()) continue;
      line.resize(line.size() - typed.back().bytes);
      for (int n = typed.back().cells; n > 0; --n) {
        if (wrapPending_) {
          wrapPending_ = false;
        } else if (cursorColumn_ > 1) {
          --cursorColumn_;
        } else if (cursorRow_ > 1) {
          --cursorRow_;
          cursorColumn_ = columns_;
        }
        putCell(cursorRow_, cursorColumn_, Cell{' ', currentAttribute()});
      }
      typed.pop_back();
      continue;
    }
    if (c < 32 || c == 127 || (c >= 0x80 && text::displayWidth(c) < 0)) continue;
    if (line.size() + key.size() > kMaxEntry) {
      beep();
      continue;
    }
    line += key;
    typed.push_back({static_cast<std::uint8_t>(key.size()), static_cast<std::uint8_t>(putCharacter(c, key))});
  }
  cursorVisible_ = false;
  dirty_ = true;
  return line;
}

}  // namespace dolv
