// The layout of what dolv-attach appends behind the viewer's executable image,
// shared by the viewer's reader (document/container) and by dolv-attach's
// writer, so the two can never disagree about an offset.
//
//   image end M    block 1, glyph block:    length (4) | T (1) | G (1) | G x 17 | T
//                  block 2, logo block:     length (4) | logo content (length - 4)
//                  block 3, document block: length (4) | n (2) | longest (4) |
//                                           terminator (2, blank-filled) | E[0..n] (4 each)
//                  document text, to the end of the file
//
// Every block length counts the whole block, its own 4-byte field included,
// so an empty block has length 4. All numbers are little-endian. E[k] is
// counted from the first text byte and is one more than the offset of the
// first terminator byte ending line k; E[0] = 1 - L (L the terminator's length).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dolv::layout {

inline constexpr int kLengthFieldBytes = 4;
inline constexpr int kGlyphBlock = 1;
inline constexpr int kLogoBlock = 2;
inline constexpr int kDocumentBlock = 3;

// Glyph block content (behind the length field).
inline constexpr int kGlyphHeaderBytes = 2;  // T, G
inline constexpr int kMaxGlyphRecords = 5;
inline constexpr int kGlyphRows = 16;
inline constexpr int kGlyphRecordBytes = 1 + kGlyphRows;  // code, 16 rows

// Document block: the header up to the first index entry, length field included.
inline constexpr int kDocumentHeaderBytes = 12;
inline constexpr int kIndexEntryBytes = 4;
inline constexpr int kTerminatorFieldBytes = 2;

inline constexpr std::uint8_t kLogoRunMark = 0;  // NUL: the next byte is a run's attribute

// Little-endian numbers as stored in the file.
inline std::uint32_t getU32(const void* at) {
  const auto* b = static_cast<const unsigned char*>(at);
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}
inline std::int32_t getI32(const void* at) { return static_cast<std::int32_t>(getU32(at)); }
inline std::uint16_t getU16(const void* at) {
  const auto* b = static_cast<const unsigned char*>(at);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
inline std::int16_t getI16(const void* at) { return static_cast<std::int16_t>(getU16(at)); }

inline void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}
inline void putI32(std::string& out, std::int32_t v) { putU32(out, static_cast<std::uint32_t>(v)); }
inline void putI16(std::string& out, std::int16_t v) {
  auto u = static_cast<std::uint16_t>(v);
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>(u >> 8));
}

}  // namespace dolv::layout
