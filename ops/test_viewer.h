// Test support for the document operations: a viewer over the fakes whose
// document is built by hand from a text, as the document block would
// describe it, behind a stand-in for the program image so that file
// positions are not trivially small. Only tests include this.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "ops/viewer.h"
#include "platform/fake_file_system.h"
#include "platform/fake_system.h"
#include "platform/fake_terminal.h"
#include "screen/console.h"

namespace dolv {

struct TestViewer {
  static constexpr std::int32_t kTextStart = 777;
  static constexpr const char* kProgramPath = "/usr/local/bin/notes";

  FakeSystem system;
  FakeTerminal terminal{system};
  FakeFileSystem fs;
  Viewer viewer{terminal, fs, system};

  TestViewer() {
    ColourTable& t = viewer.settings.colours;
    const int values[6][2] = {{7, 0}, {7, 0}, {15, 1}, {15, 7}, {14, 3}, {12, 7}};
    for (int k = 1; k <= 5; ++k) t.entry[k] = {values[k][0], values[k][1], makeAttribute(values[k][0], values[k][1])};
    viewer.run.messageField = "\\" + std::string(78, ' ') + "\\";
    (void)viewer.console.enterFullScreen();
  }

  // The text runs from its first byte to the end of the program file. Each
  // terminator ends a line; bytes after the last terminator form one more
  // line, whose index entry then lies just past the end of the file.
  void loadText(const std::string& text, const std::string& terminator = "\n") {
    Document& doc = viewer.document;
    doc.terminator = terminator;
    doc.terminatorLength = static_cast<std::int16_t>(terminator.size());
    doc.textStart = kTextStart;
    doc.lineIndex.assign(kMaxLines + 1, 0);
    doc.lineIndex[0] = kTextStart + 1 - doc.terminatorLength;
    int count = 0;
    std::int32_t longest = 0;
    std::size_t lineBegin = 0;
    while (lineBegin < text.size()) {
      std::size_t end = text.find(terminator, lineBegin);
      std::size_t stop = end == std::string::npos ? text.size() : end;
      ++count;
      doc.lineIndex[count] = kTextStart + static_cast<std::int32_t>(stop) + 1;
      longest = std::max<std::int32_t>(longest, static_cast<std::int32_t>(stop - lineBegin));
      if (end == std::string::npos) break;
      lineBegin = end + terminator.size();
    }
    doc.lineCount = static_cast<std::int16_t>(count);
    doc.longestLine = longest;
    fs.addFile(kProgramPath, std::string(kTextStart, 'M') + text);
    doc.programFile = std::move(fs.openRead(kProgramPath).value());
    doc.programPath = kProgramPath;
  }

  void loadLines(const std::vector<std::string>& lines, const std::string& terminator = "\n") {
    std::string text;
    for (const auto& line : lines) text += line + terminator;
    loadText(text, terminator);
  }

  // Row text of the console model, without trailing blanks.
  std::string row(int r) const {
    std::string text;
    for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(viewer.console.readCell(r, c).character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

inline std::vector<std::string> countedLines(int count, const std::string& prefix = "line ") {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

}  // namespace dolv
