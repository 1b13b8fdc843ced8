// The help and information screen of F1: a credit line, the keys, the mark
// range and the last search, then a wait for any key or mouse click. The
// caller redraws the document view afterwards.
#pragma once

#include <array>
#include <string_view>

namespace dolv {

struct Viewer;

// The credit line is kCreditAuthor, glyphTrailer, kCreditFirm. A terminal
// cannot load replacement shapes, so glyphTrailer stays empty and nothing
// stands between the two parts.
inline constexpr std::string_view kCreditAuthor = "DOLV by the DOLV developers, ";
inline constexpr std::string_view kCreditFirm = " free software";

// The F1 row had its right half free: it names the keys a pager user
// presses first. The wrap view's key has a row of its own below the list.
inline constexpr std::array<std::string_view, 14> kHelpKeyLines = {
    "  Up        move up one line              Alt-J or Alt-G jump to DOS",
    "  Down      move down one line            Alt-M  mark top line for copy/print",
    "  Home/End  move to top/bottom of doc     Alt-B  mark bottom line for copy/print",
    "  PgUp/PgDn move screen's worth in doc    Alt-U  unmark all lines",
    "  +/-/G/#   go to given line number       Alt-C or Alt-D copy marked/all lines",
    "  Right     move right one column         Alt-P  print marked/all lines",
    "  Left      move left one column          \\ or / or F  forward search for text",
    "  Tab       move 8 columns to the right   F3     forward search for same text",
    "  Shift-Tab move 8 columns to the left    F9     backward search for same text",
    "  Ctrl-Right move to far right of doc     Alt-E  shift to 43/50 lines (EGA/VGA)",
    "  Ctrl-Left move to far left of document  Alt-R  show ruler line",
    "  F1        get this help screen          Space/b page, j/k line, n/N again",
    "  Esc       leave program                 Ctrl-F page eject on printer",
    "  Alt-W     wrap long lines at the edge (on/off)",
};

inline constexpr std::string_view kNoMarks = "No lines are marked at this point.";
inline constexpr std::string_view kNoSearch = "No search word in the queue.";
inline constexpr std::string_view kRepeatHint = "  Pressing F3 will search for next occurrence of it, F9 for prior.";
inline constexpr std::string_view kHelpReturn = "Press a key to return to document";

// Prints the screen from row 1 (the last row keeps the status line) and waits
// up to 6000 seconds for a key or a mouse click, which is discarded. Outside
// the 25-row mode glyphTrailer is emptied.
void showHelp(Viewer& viewer);

}  // namespace dolv
