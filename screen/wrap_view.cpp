/*
 * Breaks document lines into screen rows and moves, draws and tests visibility in units of those
 * rows. The view's top line and top byte name the row everything starts from: key handling and
 * showRow write them, and drawing moves them to a row start before it paints. Each function builds
 * a short-lived WrapRows over the view's cache, so breaks found by one call serve the next while
 * document, line count and width stay the same. A byte is first snapped to the start of its row,
 * which lets two places be compared directly.
 */
#include "screen/wrap_view.h"

#include <algorithm>

#include "platform/keys.h"
#include "screen/screen_size.h"
#include "screen/text_row.h"

namespace dolv {
namespace {

// Lines kept broken for one key: a page of long lines is a few.
constexpr std::size_t kKeptLines = 64;

}  // namespace

WrapRows::WrapRows(Document& doc, int width, WrapCache& cache) : doc_(doc), width_(width), lines_(cache.lines) {
  // Breaks depend on the width and belong to one document, so a difference in any of these three
  // values drops every kept line.
  if (cache.document != &doc || cache.lineCount != doc.lineCount || cache.width != width) {
    cache.lines.clear();
    cache.document = &doc;
    cache.lineCount = doc.lineCount;
    cache.width = width;
  }
}

const std::vector<std::int64_t>& WrapRows::of(std::int32_t line) {
  for (const auto& [number, rows] : lines_)
    if (number == line) return rows;
  // The oldest entry added goes first. Adding and removing at the ends of a deque leaves
  // references to the other entries valid, so a returned reference holds until its own entry is
  // dropped.
  if (lines_.size() >= kKeptLines) lines_.pop_front();
  lines_.emplace_back(line, wrappedRows(doc_, line, width_, fileEnd_));
  return lines_.back().second;
}

RowPlace WrapRows::rowOf(RowPlace place) {
  // The upper bound is raised to 1 because std::clamp needs its bounds in order even for an empty
  // document.
  place.line = std::clamp<std::int32_t>(place.line, 1, std::max(doc_.lineCount, 1));
  if (doc_.lineCount < 1) return {1, 0};
  const std::vector<std::int64_t>& rows = of(place.line);
  // Finds the first row starting after the byte; the one before it holds the byte. With rows at 0,
  // 40, 80 and 120, byte 95 gives 80, and a byte past the end gives 120.
  const auto after = std::upper_bound(rows.begin(), rows.end(), place.byte);
  place.byte = after == rows.begin() ? 0 : *(after - 1);
  return place;
}

// At most one of the two loops runs, chosen by the sign of n. From byte 80 of a line with rows at
// 0, 40, 80 and 120, three steps down pass 120 and the next line's first row and end on the row
// after that.
RowPlace WrapRows::step(RowPlace place, std::int64_t n, std::int64_t* moved) {
  std::int64_t done = 0;
  place = rowOf(place);
  if (doc_.lineCount >= 1) {
    while (done < n) {
      const std::vector<std::int64_t>& rows = of(place.line);
      auto at = std::upper_bound(rows.begin(), rows.end(), place.byte);
      if (at != rows.end()) {
        place.byte = *at;
      } else if (place.line < doc_.lineCount) {
        place = {place.line + 1, 0};
      } else {
        break;
      }
      ++done;
    }
    while (done < -n) {
      const std::vector<std::int64_t>& rows = of(place.line);
      // The byte is a row start here, so the search lands on the current row itself and the entry
      // before it is the row above.
      auto at = std::lower_bound(rows.begin(), rows.end(), place.byte);
      if (at != rows.begin()) {
        place.byte = *(at - 1);
      } else if (place.line > 1) {
        // Going up enters a line at its last row, where going down enters at byte 0.
        place = {place.line - 1, of(place.line - 1).back()};
      } else {
        break;
      }
      ++done;
    }
  }
  // The count carries no sign, so callers compare it with the distance asked for in either
  // direction.
  if (moved) *moved = done;
  return place;
}

RowPlace WrapRows::lastRow() {
  if (doc_.lineCount < 1) return {1, 0};
  return {doc_.lineCount, of(doc_.lineCount).back()};
}

RowPlace topRow(WrapRows& rows, const ViewState& view) { return rows.rowOf({view.topLine, view.topByte}); }

void setTopRow(ViewState& view, RowPlace place) {
  view.topLine = place.line;
  view.topByte = place.byte;
}

std::int32_t lastLineShown(Console& console, Document& doc, ViewState& view) {
  const int shown = std::max(visibleTextRows(console, view), 1);
  // The sum is done in 64 bits so that a top line near the 32-bit limit cannot overflow before the
  // minimum is taken.
  if (!view.wrap)
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{view.topLine} + shown - 1, doc.lineCount));
  WrapRows rows(doc, textWidth(console), view.wrapRows);
  return rows.step(topRow(rows, view), shown - 1).line;
}

void drawWrappedText(Console& console, RenderInputs& in) {
  Document& doc = in.document;
  ViewState& view = in.view;
  const ColourTable& colours = in.colours;
  if (doc.lineCount < 1) return;
  const int width = console.columns();
  WrapRows rows(doc, width, view.wrapRows);
  RowPlace place = topRow(rows, view);
  // Stored back so that later keys start from the row drawn: after a change from 40 to 60 columns,
  // byte 80 may become 60.
  setTopRow(view, place);
  // Rows are drawn from console row 2, so this limit leaves the first and last console rows alone.
  const int textRows = std::min(view.pageLines + 3, console.rows() - 2);
  fetchTextWindow(doc, lineStart(doc, place.line) + place.byte);
  std::int64_t fileEnd = INT64_MAX;
  const std::uint8_t found = colours.found().attribute;
  for (int i = 0; i < textRows; ++i) {
    const std::vector<std::int64_t>& starts = rows.of(place.line);
    const auto at = std::upper_bound(starts.begin(), starts.end(), place.byte);
    const std::int64_t to = at == starts.end() ? INT64_MAX : *at;
    const std::int32_t t = place.line;
    const bool marked = in.marks.markTop <= t && t <= in.marks.markBottom;
    const std::uint8_t text = marked ? colours.marked().attribute : colours.regular().attribute;
    FoundSpan hit;
    // The found column counts from 1 and the span from 0. Each row of the line gets the whole
    // span, so a match that crosses a break is coloured on both rows.
    if (t == in.search.foundLine && in.search.foundLength > 0) hit = {in.search.foundColumn - 1, in.search.foundLength};
    drawWrappedRow(console, i + 2, doc, t, place.byte, to, width, {text, found, otherFoundAttribute(text, found)}, hit,
                   &in.search.findOccurrences, fileEnd);
    std::int64_t moved = 0;
    place = rows.step(place, 1, &moved);
    if (moved == 0) break;
  }
}

bool rowShown(Console& console, Document& doc, ViewState& view, std::int32_t line, std::int64_t byte) {
  WrapRows rows(doc, textWidth(console), view.wrapRows);
  const RowPlace target = rows.rowOf({line, byte});
  RowPlace place = topRow(rows, view);
  const int shown = std::max(visibleTextRows(console, view), 1);
  for (int i = 0; i < shown; ++i) {
    if (place == target) return true;
    // Places only move down, so once past the target's line it cannot appear.
    if (place.line > target.line) return false;
    std::int64_t moved = 0;
    place = rows.step(place, 1, &moved);
    if (moved == 0) break;
  }
  return false;
}

void showRow(Console& console, Document& doc, ViewState& view, std::int32_t line, std::int64_t byte, int above) {
  WrapRows rows(doc, textWidth(console), view.wrapRows);
  setTopRow(view, rows.step(rows.rowOf({line, byte}), -above));
}

void toggleWrap(Console& console, Document& doc, ViewState& view, const SearchState& search) {
  const bool found = search.foundLength > 0 && search.foundLine >= 1 && search.foundLine <= doc.lineCount;
  const std::int64_t hit = std::max(search.foundColumn - 1, 0);
  // Worked out before the switch below, since whether the text is in view depends on the mode
  // being left.
  const bool foundShown =
      found && (view.wrap ? rowShown(console, doc, view, search.foundLine, hit)
                          : search.foundLine >= view.topLine &&
                                search.foundLine < view.topLine + std::max(visibleTextRows(console, view), 1));
  view.wrap = !view.wrap;
  view.topByte = 0;
  // Long lines above the match now take several rows and may have pushed it off the screen; it
  // then returns with up to 3 rows above it.
  if (view.wrap && foundShown && !rowShown(console, doc, view, search.foundLine, hit))
    showRow(console, doc, view, search.foundLine, hit, 3);
}

std::optional<bool> wrapMovement(Console& console, Document& doc, ViewState& view, int code) {
  WrapRows rows(doc, textWidth(console), view.wrapRows);
  const RowPlace top = topRow(rows, view);
  const std::int64_t page = pageStep(console, view);
  std::int64_t moved = 0;
  switch (code) {
    case -kScanDown:
    case -kScanUp:
      setTopRow(view, rows.step(top, code == -kScanDown ? 1 : -1, &moved));
      return moved != 0;
    case -kScanPgDn: {
      // Refused, as without wrap, when the page would pass the last row.
      const RowPlace next = rows.step(top, page, &moved);
      if (moved < page) return false;
      setTopRow(view, next);
      return true;
    }
    case -kScanPgUp:
      setTopRow(view, rows.step(top, -page));
      return true;
    case -kScanHome:
      setTopRow(view, {1, 0});
      return true;
    case -kScanEnd:  // the last row, above 2 blank rows when the rows allow
      // With 8 visible rows the top goes 5 rows above the last one, which lands on the sixth row.
      setTopRow(view, rows.step(rows.lastRow(), -std::max<std::int64_t>(visibleTextRows(console, view) - 3, 0)));
      return true;
    case -kScanLeft:
    case -kScanRight:
    case -kScanShiftTab:
    case -kScanCtrlLeft:
    case -kScanCtrlRight:
    case kKeyTab:
      return false;  // nothing is off to the side
    default:
      return std::nullopt;
  }
}

}  // namespace dolv
