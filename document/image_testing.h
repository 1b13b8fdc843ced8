// Test-only: builds program images in memory, a valid one first, so that each
// test can damage exactly one thing in it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "document/block_layout.h"

namespace dolv::testing {

// An MZ header whose load module is `size` bytes (at least 6), padded with 'x'.
inline std::string mzImage(std::uint32_t size) {
  std::string image(size, 'x');
  std::uint16_t last = size % 512, pages = static_cast<std::uint16_t>((size + 511) / 512);
  image[0] = 'M', image[1] = 'Z';
  image[2] = static_cast<char>(last & 0xFF), image[3] = static_cast<char>(last >> 8);
  image[4] = static_cast<char>(pages & 0xFF), image[5] = static_cast<char>(pages >> 8);
  return image;
}

// A little-endian ELF64 file: header, program headers and section headers at
// the offsets given, the rest filled with 'e' up to `size` bytes.
struct ElfSegment {
  std::uint64_t offset, fileSize;
};
struct ElfSection {
  std::uint32_t type;
  std::uint64_t offset, size;
  std::uint32_t info = 0;
};
struct Elf64 {
  std::uint64_t size = 4096;
  std::uint64_t phoff = 64;
  std::uint64_t shoff = 0;  // 0: no section table
  std::vector<ElfSegment> segments;
  std::vector<ElfSection> sections;
  std::uint16_t phnumField = 0xFFFE;  // 0xFFFE: the number of segments
  std::uint16_t shnumField = 0xFFFE;  // 0xFFFE: the number of sections
};

inline void putAt(std::string& s, std::size_t at, std::uint64_t v, int width) {
  if (s.size() < at + width) s.resize(at + width, 'e');
  for (int i = 0; i < width; ++i) s[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

inline std::string elfImage(const Elf64& e) {
  std::string s(e.size, 'e');
  putAt(s, 0, 0x464C457F, 4);
  s[4] = 2, s[5] = 1, s[6] = 1;
  putAt(s, 32, e.segments.empty() ? 0 : e.phoff, 8);
  putAt(s, 40, e.shoff, 8);
  putAt(s, 52, 64, 2);
  putAt(s, 54, 56, 2);
  putAt(s, 56, e.phnumField == 0xFFFE ? e.segments.size() : e.phnumField, 2);
  putAt(s, 58, 64, 2);
  putAt(s, 60, e.shnumField == 0xFFFE ? e.sections.size() : e.shnumField, 2);
  for (std::size_t i = 0; e.phoff < e.size && i < e.segments.size(); ++i) {
    std::size_t at = e.phoff + 56 * i;
    putAt(s, at, 1, 4);
    putAt(s, at + 8, e.segments[i].offset, 8);
    putAt(s, at + 32, e.segments[i].fileSize, 8);
  }
  for (std::size_t i = 0; e.shoff < e.size && i < e.sections.size(); ++i) {
    std::size_t at = e.shoff + 64 * i;
    putAt(s, at + 4, e.sections[i].type, 4);
    putAt(s, at + 24, e.sections[i].offset, 8);
    putAt(s, at + 32, e.sections[i].size, 8);
    putAt(s, at + 44, e.sections[i].info, 4);
  }
  s.resize(e.size, 'e');
  return s;
}

// A program file: image, then the three blocks, then the text.
struct ProgramImage {
  std::string image = mzImage(1024);
  std::string glyphs;  // block 1 content
  std::string logo;    // block 2 content
  std::int16_t lineCount = 0;
  std::int32_t longestLine = 0;
  std::string terminatorField = "\r\n";
  std::vector<std::int32_t> offsets{-1};  // E[0..n]
  std::string text;

  std::uint64_t block2() const { return image.size() + 4 + glyphs.size(); }
  std::uint64_t block3() const { return block2() + 4 + logo.size(); }
  std::uint64_t textStart() const { return block3() + 12 + 4 * offsets.size(); }
  // Where the last line starts in the file (a first-version index of L-byte line ends).
  std::uint64_t lastLineAt(std::size_t L = 2) const { return textStart() + offsets[offsets.size() - 2] + L - 1; }

  std::string bytes() const {
    std::string s = image;
    layout::putI32(s, static_cast<std::int32_t>(4 + glyphs.size()));
    s += glyphs;
    layout::putI32(s, static_cast<std::int32_t>(4 + logo.size()));
    s += logo;
    layout::putI32(s, static_cast<std::int32_t>(12 + 4 * offsets.size()));
    layout::putI16(s, lineCount);
    layout::putI32(s, longestLine);
    s += terminatorField;
    for (auto e : offsets) layout::putI32(s, e);
    return s + text;
  }
};

// A CR LF document of the given lines, its index made to match.
inline ProgramImage withLines(const std::vector<std::string>& lines, const std::string& terminator = "\r\n") {
  ProgramImage p;
  p.terminatorField = terminator.size() == 1 ? terminator + " " : terminator;
  p.offsets = {1 - static_cast<std::int32_t>(terminator.size())};
  for (const auto& line : lines) {
    p.text += line;
    p.offsets.push_back(static_cast<std::int32_t>(p.text.size() + 1));
    p.text += terminator;
    p.longestLine = std::max<std::int32_t>(p.longestLine, static_cast<std::int32_t>(line.size()));
  }
  p.lineCount = static_cast<std::int16_t>(lines.size());
  return p;
}

}  // namespace dolv::testing
