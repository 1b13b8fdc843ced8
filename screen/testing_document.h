// Test support: a Document made from lines, held in a fake program file as
// the text behind a 1000-byte stand-in for the image and blocks, so file
// positions are not trivially small.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "document/document.h"
#include "platform/fake_file_system.h"

namespace dolv {

inline void loadTestDocument(Document& doc, FakeFileSystem& fs, const std::vector<std::string>& lines,
                             const std::string& terminator = "\r\n", const std::string& path = "/doc") {
  const std::int32_t textStart = 1000;
  std::string image(textStart, 'M');
  doc.terminator = terminator;
  doc.terminatorLength = static_cast<std::int16_t>(terminator.size());
  doc.lineCount = static_cast<std::int16_t>(lines.size());
  doc.textStart = textStart;
  std::int32_t longest = 0;
  std::int32_t offset = 0;
  doc.lineIndex[0] = textStart + 1 - doc.terminatorLength;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    image += lines[i] + terminator;
    offset += static_cast<std::int32_t>(lines[i].size());
    doc.lineIndex[i + 1] = textStart + offset + 1;
    offset += doc.terminatorLength;
    longest = std::max<std::int32_t>(longest, static_cast<std::int32_t>(lines[i].size()));
  }
  doc.longestLine = longest;
  fs.addFile(path, image);
  doc.programFile = std::move(fs.openRead(path).value());
  doc.programPath = path;
}

inline std::vector<std::string> numberedLines(int count, const std::string& prefix = "line ") {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

}  // namespace dolv
