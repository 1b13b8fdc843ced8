// Marking a range of lines for copy and print. Marking works on the line at
// the top or at the bottom of the text rows, never on a cursor line, and keeps
// MarkRange either all 0 (nothing marked) or markTop <= markBottom.
#pragma once

namespace dolv {

struct Viewer;

// Alt-M: the top line becomes markTop (the only marked line when nothing was
// marked); a top line below markBottom makes the old markBottom the top.
void markTopLine(Viewer& viewer);
// Alt-B: the last line of the text rows (at most lineCount) becomes
// markBottom; a line above markTop makes the old markTop the bottom.
void markBottomLine(Viewer& viewer);
// Alt-U: nothing marked.
void unmarkAll(Viewer& viewer);

}  // namespace dolv
