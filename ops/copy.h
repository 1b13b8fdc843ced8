// Copy and print: the dialog of Alt-C, Alt-D and Alt-P, the writer that
// streams a range of lines from the program file to a file or the printer,
// and the page eject. The bytes go out exactly as the document stores them,
// in pieces of at most 6000 bytes; printing adds the printer control strings
// of the settings around them.
//
// Destinations: a typed file name is written to the host path that its
// check resolved (a new file with the name as typed), and the question
// whether to replace it looks at that same file; an overwrite replaces the
// file atomically, so a failed copy leaves the old file as it was. A printer
// port that names a file is only ever appended to. A name ending in ":" is a
// device: LPT1: to LPT3: and PRN: go to the print spooler ("lp -s -o raw",
// run without a shell, the bytes on its standard input), unless the
// environment variable DOLV_LPT1 (and so on, the device name without its
// colon) names a file or device to write instead. Every failure beeps and
// leaves one line on the status row naming the reason; nothing partial is
// left behind and the viewer goes on.
#pragma once

#include <string_view>

namespace dolv {

struct Viewer;

inline constexpr std::string_view kRangeQuestionMarked = " <F>ile, <M>arked text, or <S>creen (F, M, S, or Esc)? ";
inline constexpr std::string_view kRangeQuestion = " <F>ile or <S>creen (F, S, or Esc)? ";
inline constexpr std::string_view kFileNamePrompt = "Enter file name to write to? ";
inline constexpr std::string_view kFileExistsQuestion = "File already exists (A=append, O=overwrite, Esc=stop)? ";
inline constexpr std::string_view kInvalidFileName = "Invalid file name; try Alt-C again with new name";

// `mode` is "COPY" (Alt-C, Alt-D) or "PRINT" (Alt-P). Asks for the range (F,
// M when lines are marked, S or Esc) on row 2; a copy then asks for the file
// name on row 3 and, for an existing file, whether to append or overwrite on
// row 4. The caller redraws.
void copyDialog(Viewer& viewer, std::string_view mode);

// Writes lines `first` to `last` (at most lineCount), each with its
// terminator except that the last keeps only the terminator's first byte, to
// `destination`: the printer port setting, a device name, or the host path
// of a file that the copy dialog checked. `openMode` 'O' creates or replaces
// a file, 'A' appends to it; devices and a printer port that names a file
// are always appended to. Shows "Copying N bytes to ..." on the status row,
// kept through the next redraw. When the destination is the printer port
// setting, the init string (wide when the longest line exceeds 80) goes
// before the lines and a trailer (full-document or partial-page) after them.
void writeLines(Viewer& viewer, int first, int last, std::string_view destination, char openMode);

// Ctrl-F, Ctrl-P: a form feed and CR LF to the printer port, appended to a
// port that names a file. The screen is not redrawn afterwards, so a failure
// line stays until the next command.
void ejectPage(Viewer& viewer);

}  // namespace dolv
