#include "tools/text_scan.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "document/document.h"
#include "text/decode.h"
#include "text/unicode.h"
#include "text/visible_text.h"

namespace dolv {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;

// Eight bytes that are all printable ASCII (or DEL): no line end, no tab, no
// control, nothing of 128 or above. Such words are skipped whole.
inline bool plainWord(std::uint64_t w) { return ((w | ((w - kOnes * 0x20) & ~w)) & kHighs) == 0; }

bool isPcSymbol(unsigned char c) { return (c >= 0x01 && c <= 0x08) || (c >= 0x0E && c <= 0x19) || c >= 0x1C; }

// The bytes of a UTF-8 character that `lead` starts, or 1 for a byte that starts none.
int utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1; }

}  // namespace

// ---------------------------------------------------------------------------

void CharsetSurvey::add(std::string_view piece) {
  if (!fault_.empty()) return;
  if (bytes_ + piece.size() >= static_cast<std::uint64_t>(kMaxTextBytes)) {
    // The bytes below the limit still count their lines, for the line named.
    add(piece.substr(0, static_cast<std::size_t>(kMaxTextBytes - 1 - bytes_)));
    if (!fault_.empty()) return;
    fault_ = "line " + std::to_string(lines_ + 1) + ": the text reaches 2 GiB (a text holds at most " +
             std::to_string(kMaxTextBytes - 1) + " bytes)";
    return;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(piece.data());
  const std::size_t n = piece.size();
  std::size_t i = 0;
  while (i < n) {
    if (need_ == 0 && boxRun_ == 0) {
      const std::size_t from = i;
      while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (!plainWord(w)) break;
        i += 8;
      }
      if (i + 8 <= n) {
        // The first byte of the word that is not plain ASCII.
        while (p[i] >= 0x20 && p[i] < 0x80) ++i;
      }
      if (i > from) lastWasCr_ = false;
      if (i >= n) break;
    }
    const unsigned char b = p[i++];
    utf8Byte(b);
    if (b >= 0xB0 && b <= 0xDF) {
      ++boxRun_;
    } else {
      if (boxRun_ >= 3) ++boxRuns_;
      boxRun_ = 0;
    }
    if (b == '\n' || b == '\r') {
      if (b == '\r' || !lastWasCr_) ++lines_;
      lastWasCr_ = b == '\r';
      if (lines_ > kMaxLines) {
        fault_ = "line " + std::to_string(lines_) + ": more than " + std::to_string(kMaxLines) + " lines";
        return;
      }
      continue;
    }
    lastWasCr_ = false;
    if (b < 0x20 && isPcSymbol(b)) ++symbols_;
  }
  bytes_ += n;
  if (n > 0) lineOpen_ = p[n - 1] != '\n' && p[n - 1] != '\r';
}

void CharsetSurvey::utf8Byte(unsigned char b) {
  if (need_ > 0) {
    if (b >= low_ && b <= high_) {
      low_ = 0x80;
      high_ = 0xBF;
      if (--need_ == 0) ++utf8Characters_;
      return;
    }
    // The character is cut short: its bytes so far do not read as UTF-8,
    // and this byte starts again.
    ++invalidBytes_;
    validUtf8_ = false;
    need_ = 0;
  }
  if (b < 0x80) return;
  const text::Utf8Lead lead = text::utf8Lead(b);
  low_ = lead.low;
  high_ = lead.high;
  if (lead.continuations > 0) {
    need_ = lead.continuations;
  } else {
    ++invalidBytes_;
    validUtf8_ = false;
  }
}

void CharsetSurvey::finish() {
  if (need_ > 0) {  // cut in the middle of a character
    validUtf8_ = false;
    ++invalidBytes_;
  }
  need_ = 0;
  if (boxRun_ >= 3) ++boxRuns_;
  boxRun_ = 0;
  if (fault_.empty() && lineOpen_) {
    ++lines_;
    lineOpen_ = false;
    if (lines_ > kMaxLines)
      fault_ = "line " + std::to_string(lines_) + ": more than " + std::to_string(kMaxLines) + " lines";
  }
}

Charset CharsetSurvey::likelyCharset() const {
  // A UTF-8 text with a stray byte of another set (a Latin-1 letter pasted
  // in) is still UTF-8: the stray byte shows in its visible form. The bytes
  // B0-DF of its characters are no sign of a PC text.
  if (validUtf8_ || utf8Characters_ > invalidBytes_) return Charset::Utf8;
  return looksLikePcText() ? Charset::Cp437 : Charset::Cp1252;
}

// ---------------------------------------------------------------------------

int characterColumns(Charset charset, std::string_view bytes, int* length, bool* valid) {
  const text::CharRead r = text::readChar(charset, bytes);
  *length = r.length;
  *valid = r.valid;
  if (charset == Charset::Cp437) return 1;  // every byte a glyph of its own
  if (!r.valid) return static_cast<int>(text::escapedForm(r).size());
  const int width = text::displayWidth(r.character);
  if (width >= 0) return width;
  if (r.character < 0x20 || r.character == 0x7F) return 1;  // shown as its PC glyph
  return static_cast<int>(text::escapedForm(r).size());
}

TextColumns::TextColumns(Charset charset, int tabWidth) : charset_(charset), tabWidth_(tabWidth) {
  if (charset_ == Charset::Utf8) return;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    int length = 0;
    bool valid = true;
    byteColumns_[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(characterColumns(charset_, std::string_view(&byte, 1), &length, &valid));
    byteInvalid_[static_cast<std::size_t>(b)] = !valid;
  }
}

void TextColumns::endLine() {
  widest_ = std::max(widest_, column_);
  column_ = 0;
}

void TextColumns::tab() {
  column_ = tabWidth_ > 0 ? (column_ / tabWidth_ + 1) * tabWidth_ : column_ + 1;
}

std::size_t TextColumns::special(const char* data, std::size_t i, std::size_t size) {
  const auto c = static_cast<unsigned char>(data[i]);
  if (charset_ != Charset::Utf8) {
    column_ += byteColumns_[c];
    if (byteInvalid_[c] && firstInvalid_ == 0) firstInvalid_ = line_;
    return 1;
  }
  const int expected = utf8Length(c);
  if (i + static_cast<std::size_t>(expected) > size) {
    // Cut by the piece's end, unless the bytes there already show it is no character.
    bool continuing = true;
    for (std::size_t j = i + 1; j < size; ++j) continuing = continuing && (static_cast<unsigned char>(data[j]) & 0xC0) == 0x80;
    if (continuing) return 0;
  }
  int length = 1;
  bool valid = true;
  column_ += characterColumns(charset_, std::string_view(data + i, size - i), &length, &valid);
  if (!valid && firstInvalid_ == 0) firstInvalid_ = line_;
  return static_cast<std::size_t>(length);
}

void TextColumns::add(std::string_view piece) {
  std::string joined;
  if (!held_.empty()) {
    joined = held_ + std::string(piece);
    held_.clear();
    piece = joined;
  }
  const char* data = piece.data();
  const std::size_t n = piece.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t from = i;
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, data + i, 8);
      if (!plainWord(w)) break;
      i += 8;
    }
    while (i < n && static_cast<unsigned char>(data[i]) >= 0x20 && static_cast<unsigned char>(data[i]) < 0x7F) ++i;
    if (i > from) {
      column_ += static_cast<std::int64_t>(i - from);
      lastWasCr_ = false;
    }
    if (i >= n) break;
    const char c = data[i];
    if (c == '\n' || c == '\r') {
      if (c == '\r' || !lastWasCr_) {
        endLine();
        ++line_;
      }
      lastWasCr_ = c == '\r';
      ++i;
      continue;
    }
    lastWasCr_ = false;
    if (c == '\t') {
      tab();
      ++i;
      continue;
    }
    const std::size_t took = special(data, i, n);
    if (took == 0) {
      held_.assign(data + i, n - i);
      break;
    }
    i += took;
  }
}

void TextColumns::finish() {
  // A character cut by the end of the text: its bytes, each invalid.
  std::string rest;
  rest.swap(held_);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    int length = 1;
    bool valid = true;
    column_ += characterColumns(charset_, std::string_view(rest).substr(i, 1), &length, &valid);
    if (!valid && firstInvalid_ == 0) firstInvalid_ = line_;
  }
  endLine();
}

std::int32_t TextColumns::widest() const { return static_cast<std::int32_t>(std::min<std::int64_t>(widest_, INT32_MAX)); }

}  // namespace dolv
