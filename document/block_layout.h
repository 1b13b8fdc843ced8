// The layout of what dolv-attach appends behind the viewer's executable image,
// shared by the viewer's reader (document/container) and by dolv-attach's
// writer, so the two can never disagree about an offset.
//
//   image end M    block 1, glyph block:    length (4) | T (1) | G (1) | G x 17 | T
//                  block 2, logo block:     length (4) | logo content (length - 4)
//                  block 3, document block: one of the two forms below
//                  document text, to the end of the file
//
// Every block length counts the whole block, its own 4-byte field included,
// so an empty block has length 4. All numbers are little-endian.
//
// The first form (every program of the first version; still read, never
// written): length (4) | n (2, signed) | longest (4) | terminator (2,
// blank-filled) | E[0..n] (4 each). One line end of L bytes ends every line;
// E[k] is counted from the first text byte and is one more than the offset of
// the first line-end byte of line k; E[0] = 1 - L. Its text is code page 437,
// shown with tabs as their glyph, and runs to the end of the file.
//
// The second form, which dolv-attach writes: the text exactly as its author
// wrote it, with what the viewer needs to know about it. The block holds a
// header only; the line index follows the text, so that dolv-attach writes
// the text in one pass as it reads it, however many lines it has, and a file
// cut short loses its index first (and is refused).
//
//   offset  width  field
//   0       4      block length, 60: exactly the record's size
//   4       2      FF FF: a line count of -1, which the first form never has
//   6       2      the form, 2
//   8       4      n, the number of lines, 0 to 16,000,000
//   12      4      the widest line in display columns (a tab to its stop, a
//                  wide character 2, a combining mark 0; in code page 437 a byte 1)
//   16      4      text bytes, below 2 GiB: the text starts right after the
//                  block and holds that many bytes
//   20      1      the charset (text::Charset: 0 code page 437, 1 UTF-8,
//                  2 Windows-1252, 3 Latin-1)
//   21      1      the tab width, 0 to 100 (0: a tab shows as its glyph)
//   22      1      flags: bit 0 set when the SHA-256 field holds the text's hash
//   23      1      the logo's charset (text::Charset, 0 code page 437 or 1
//                  UTF-8): UTF-8 only for a logo whose runs are valid UTF-8.
//                  It lies here rather than in the logo block, which keeps
//                  the first version's layout, since the viewer reads and
//                  checks the whole chain, this record included, before it
//                  shows anything
//   24      32     SHA-256 of the text's bytes (zeros without bit 0)
//   56      4      the record's check: the first 4 bytes of the SHA-256 of
//                  bytes 0 to 55, checked at every start (56 bytes hash in
//                  well under a microsecond), so that a flipped bit of a
//                  field no other field vouches for (the charset, the tab
//                  width, the widest line, the flags, the logo's charset) is
//                  damage, not a text shown another way
//
//   then the text (text bytes), up to 3 zero bytes so that the index starts
//   at a file offset that is a multiple of 4, and the index E[0..n], 4 bytes
//   each, which ends the file.
//
// E[k] for k >= 1: bits 0-30 the text offset just past line k's line end
// (where line k + 1 starts), bit 31 set when that line end is two bytes (CR
// LF) and clear when it is one (LF, or CR alone); each line keeps its own.
// E[0] = 0, where line 1 starts. A last line without a line end is indexed
// as if it had one of one byte: its E[n] is text bytes + 1. So line k
// starts at E[k-1] & 0x7FFFFFFF and holds (E[k] & 0x7FFFFFFF) - (E[k-1] &
// 0x7FFFFFFF) - (1 or 2) bytes, and the entries are the viewer's line index
// as they stand (Document's LineIndex), read in one piece and checked in one
// pass. The largest index, of 16,000,000 lines, is 64 MB; offsets below
// 2 GiB leave bit 31 free for the line end's length.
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

// The second form of the document block.
inline constexpr std::uint16_t kSecondFormMark = 0xFFFF;  // in place of the first form's line count
inline constexpr std::uint16_t kSecondForm = 2;
inline constexpr int kRecordHeaderBytes = 60;
inline constexpr int kRecordFormAt = 6, kRecordLinesAt = 8, kRecordLongestAt = 12, kRecordTextBytesAt = 16;
inline constexpr int kRecordCharsetAt = 20, kRecordTabWidthAt = 21, kRecordFlagsAt = 22, kRecordLogoCharsetAt = 23,
                     kRecordHashAt = 24;
inline constexpr int kRecordCheckAt = 56;  // the check covers the bytes before it
inline constexpr std::uint8_t kRecordHasHash = 1;
inline constexpr int kHashBytes = 32;
inline constexpr int kMaxTabWidth = 100;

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
