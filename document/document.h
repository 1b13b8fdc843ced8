// The attached document: its header values and the line index, read once
// from the document block, and every read of its text. The text itself stays
// in the program file; only the index and one text window of at most 6000
// bytes are held, so any line is found in one step and a redraw of short
// lines costs one read. Rows of long lines that the first window does not
// reach are read into the window anew, as the rows need.
//
// Positions: a file position counts from 1 (position = offset + 1). Lines
// may end differently (CR LF, LF, CR alone), so a line's bytes are found
// only through lineStart and lineLength; the index's own form is theirs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/result.h"
#include "text/charset.h"

namespace dolv {

inline constexpr std::int32_t kMaxLines = 16'000'000;
inline constexpr std::int64_t kMaxTextBytes = std::int64_t{1} << 31;  // a text holds fewer bytes than this
inline constexpr std::int32_t kFirstVersionMaxLines = 16000;           // the first version's index held no more
inline constexpr int kWindowBytes = 6000;
inline constexpr int kWindowLead = 1000;  // bytes kept in front of the top line

// The allocator of the line index. An element made without a value is left
// as the memory holds it: sizing the index for a read then costs no fill
// with zeros that the read overwrites at once. An element given a
// value gets it, as with std::allocator.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
// Entry k (0 <= k <= lineCount): bits 0-30 the text offset (from textStart)
// at which line k + 1 starts, that is the end of line k with its line end;
// bit 31 set when line k ends in two bytes (CR LF), clear for one. Entry 0
// is where line 1 starts. A last line without a line end is indexed as if it
// had one of one byte, which the file then lacks.
class LineIndex {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t operator[](std::size_t k) const { return entries_[k]; }
  const std::uint32_t* data() const { return entries_; }
  // Room for `n` entries of its own, to be filled.
  std::uint32_t* own(std::size_t n) {
    owned_.resize(n);
    entries_ = owned_.data();
    size_ = n;
    return owned_.data();
  }
  // The entries where they lie (a mapping of the program file that lasts
  // as long as the file is open).
  void view(const std::uint32_t* entries, std::size_t n) {
    owned_ = {};
    entries_ = entries;
    size_ = n;
  }
  void clear() { view(nullptr, 0); }
  void push_back(std::uint32_t e) {
    owned_.resize(size_ + 1);
    owned_[size_] = e;
    entries_ = owned_.data();
    ++size_;
  }

 private:
  std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>> owned_;
  const std::uint32_t* entries_ = nullptr;
  std::size_t size_ = 0;
};
inline constexpr std::uint32_t kTwoByteEnd = 0x8000'0000u;
inline constexpr std::uint32_t kOffsetBits = 0x7FFF'FFFFu;

struct Document {
  std::unique_ptr<RandomAccessFile> programFile;
  std::string programPath;  // for messages
  std::int32_t lineCount = 0;
  std::int32_t longestLine = 0;     // the widest line in display columns (bytes in code page 437)
  Charset charset = Charset::Cp437;  // a program without a recorded charset is code page 437
  std::int32_t tabWidth = 0;         // tab stops every tabWidth columns; 0: a tab shows as its glyph
  std::string terminator;            // the line end of every line ("\r\n", "\n", "\r"); empty when they differ
  std::int32_t textStart = 0;        // offset of the first text byte
  std::int64_t textBytes = -1;       // the text's recorded length; -1 (a first-version block): to the end of the file
  bool hasTextHash = false;          // textHash holds the SHA-256 that dolv-attach recorded
  std::array<std::uint8_t, 32> textHash{};
  LineIndex lineIndex;               // entries 0 to lineCount (empty when the document was refused)

  std::vector<std::uint8_t> textWindow;  // up to 6000 bytes of the program file
  std::int64_t windowStart = 0;          // file position of textWindow[0]; 0 = nothing read
};

// File position of the first byte of line i (1 <= i <= lineCount); 0 for
// any other i.
std::int64_t lineStart(const Document& doc, std::int32_t line);
// Bytes of line i without its line end; 0 for an i outside 1 to lineCount.
std::int32_t lineLength(const Document& doc, std::int32_t line);
// File position of the first byte after line i's line end: where line i + 1
// starts (for the last line, just past the end of the text it describes).
std::int64_t nextLineStart(const Document& doc, std::int32_t line);
// The line that holds file position p among its bytes or its line end,
// clamped to 1 to lineCount; 1 for an empty document.
std::int32_t lineAtPosition(const Document& doc, std::int64_t position);

// Reads the window: windowStart = p - 1000 (at least 1), then up to 6000 bytes.
void fetchTextWindow(Document& doc, std::int64_t position);
// Reads the window from file position p on, `count` bytes (at most 6000),
// fewer near the end of the file.
void fetchTextWindowAt(Document& doc, std::int64_t position, std::int64_t count);
// The window's bytes from file position p on, at most `count`; empty when the
// window does not hold p. Shorter when the window ends first.
std::string_view windowBytes(const Document& doc, std::int64_t position, std::int64_t count);
// Fills `count` bytes at `into` from file position p; where the file ends
// first, the rest keeps what it held. Returns the number of bytes read.
std::size_t readIntoBuffer(const Document& doc, std::int64_t position, char* into, std::size_t count);

// Bytes of document text: the file size minus textStart, at most the
// recorded length.
std::int64_t documentLength(const Document& doc);

// The first fault of a second-form index E[0..n] (see block_layout.h) of a
// text of `textBytes` bytes, in words for a message; empty when it is sound.
// One pass over the entries, at a few instructions each, which also tells
// whether every line end has the same length (`sameEndLength`).
std::string lineIndexFault(const std::uint32_t* entries, std::int32_t n, std::int64_t textBytes,
                           bool* sameEndLength = nullptr);

}  // namespace dolv
