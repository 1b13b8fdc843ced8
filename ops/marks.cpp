#include "ops/marks.h"

#include <algorithm>
#include <utility>

#include "ops/viewer.h"
#include "screen/screen_size.h"
#include "screen/wrap_view.h"

namespace dolv {

void markTopLine(Viewer& viewer) {
  MarkRange& marks = viewer.marks;
  // An empty document has no line to mark; marking its top line would hand
  // copy and print a range outside the document.
  if (viewer.document.lineCount == 0) return;
  const std::int32_t x = viewer.view.topLine;
  if (marks.markTop == 0) {
    marks.markTop = marks.markBottom = x;
    return;
  }
  marks.markTop = x;
  if (marks.markTop > marks.markBottom) std::swap(marks.markTop, marks.markBottom);
}

void markBottomLine(Viewer& viewer) {
  MarkRange& marks = viewer.marks;
  // The last line the user sees: the text rows' last at full height (in the
  // wrap view, the line of the bottom row).
  const std::int64_t last = lastLineShown(viewer.console, viewer.document, viewer.view);
  const auto x = static_cast<std::int32_t>(std::min<std::int64_t>(last, viewer.document.lineCount));
  if (marks.markTop == 0) {
    marks.markTop = marks.markBottom = x;
    return;
  }
  marks.markBottom = x;
  if (marks.markBottom < marks.markTop) std::swap(marks.markTop, marks.markBottom);
}

void unmarkAll(Viewer& viewer) { viewer.marks = MarkRange{}; }

}  // namespace dolv
