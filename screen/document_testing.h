// Test support: a Document built by hand from a text, as the document block
// would describe it, behind a stand-in for the program image so that file
// positions are not trivially small. Only tests include this.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "document/document.h"
#include "platform/fake_file_system.h"

namespace dolv {

// The text runs from its first byte to the end of the program file. Each
// terminator ends a line; bytes after the last terminator form one more line,
// whose index entry then lies just past the end of the file.
inline void loadTestText(Document& doc, FakeFileSystem& fs, const std::string& text,
                         const std::string& terminator = "\r\n", std::int32_t textStart = 1000,
                         const std::string& path = "/doc") {
  doc.terminator = terminator;
  doc.textStart = textStart;
  // A window read from the text loaded before is no window of this one.
  doc.textWindow.clear();
  doc.windowStart = 0;
  const auto L = static_cast<std::uint32_t>(terminator.size());
  const std::uint32_t flag = L == 2 ? kTwoByteEnd : 0;
  doc.lineIndex.clear();
  doc.lineIndex.push_back(0);
  std::int32_t count = 0;
  std::int32_t longest = 0;
  std::size_t lineBegin = 0;
  while (lineBegin < text.size()) {
    std::size_t end = text.find(terminator, lineBegin);
    std::size_t stop = end == std::string::npos ? text.size() : end;
    ++count;
    doc.lineIndex.push_back((static_cast<std::uint32_t>(stop) + L) | flag);
    longest = std::max<std::int32_t>(longest, static_cast<std::int32_t>(stop - lineBegin));
    if (end == std::string::npos) break;
    lineBegin = end + terminator.size();
  }
  doc.lineCount = count;
  doc.longestLine = longest;
  fs.addFile(path, std::string(textStart, 'M') + text);
  doc.programFile = std::move(fs.openRead(path).value());
  doc.programPath = path;
}

inline void loadTestDocument(Document& doc, FakeFileSystem& fs, const std::vector<std::string>& lines,
                             const std::string& terminator = "\r\n", std::int32_t textStart = 1000,
                             const std::string& path = "/doc") {
  std::string text;
  for (const auto& line : lines) text += line + terminator;
  loadTestText(doc, fs, text, terminator, textStart, path);
}

inline std::vector<std::string> numberedLines(int count, const std::string& prefix = "line ") {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

}  // namespace dolv
