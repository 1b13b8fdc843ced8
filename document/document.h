// The attached document: its header values and the line-offset index, read
// once from the document block, and every read of its text. The text itself
// stays in the program file; only the index (entries 0 to 16000) and one text
// window of at most 6000 bytes are held, so any line is found in one step and
// a redraw of short lines costs one read. Rows of long lines that the first
// window does not reach are read into the window anew, as the rows need.
//
// Positions: a file position counts from 1 (position = offset + 1).
// lineIndex[i] is the file position of the first terminator byte after line
// i; line i starts at lineIndex[i-1] + terminatorLength and holds
// lineIndex[i] - lineIndex[i-1] - terminatorLength bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/result.h"

namespace dolv {

inline constexpr int kMaxLines = 16000;
inline constexpr int kWindowBytes = 6000;
inline constexpr int kWindowLead = 1000;  // bytes kept in front of the top line

// The allocator of the line index. An element made without a value is left
// as the memory holds it: sizing the index for a read then costs no fill of
// 64 KB with zeros that the read overwrites at once. An element given a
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
using LineIndex = std::vector<std::int32_t, UninitialisedAllocator<std::int32_t>>;

struct Document {
  std::unique_ptr<RandomAccessFile> programFile;
  std::string programPath;  // for messages
  std::int16_t lineCount = 0;
  std::int32_t longestLine = 0;
  std::string terminator;  // 1 or 2 bytes
  std::int16_t terminatorLength = 0;
  std::int32_t textStart = 0;  // offset of the first text byte
  LineIndex lineIndex;         // entries 0 to kMaxLines once a document is read (all 0 when it was refused)

  std::vector<std::uint8_t> textWindow;  // up to 6000 bytes of the program file
  std::int32_t windowStart = 0;          // file position of textWindow[0]; 0 = nothing read
};

// File position of the first byte of line i (1 <= i <= lineCount).
std::int32_t lineStart(const Document& doc, int line);
// Bytes of line i without its terminator (may be 0 or less for a damaged index).
std::int32_t lineLength(const Document& doc, int line);

// Reads the window: windowStart = p - 1000 (at least 1), then up to 6000 bytes.
void fetchTextWindow(Document& doc, std::int32_t position);
// Reads the window from file position p on, `count` bytes (at most 6000),
// fewer near the end of the file.
void fetchTextWindowAt(Document& doc, std::int64_t position, std::int64_t count);
// The window's bytes from file position p on, at most `count`; empty when the
// window does not hold p. Shorter when the window ends first.
std::string_view windowBytes(const Document& doc, std::int64_t position, std::int64_t count);
// Fills `count` bytes at `into` from file position p; where the file ends
// first, the rest keeps what it held. Returns the number of bytes read.
std::size_t readIntoBuffer(const Document& doc, std::int64_t position, char* into, std::size_t count);

// Bytes of document text: the file size minus textStart.
std::int64_t documentLength(const Document& doc);

}  // namespace dolv
