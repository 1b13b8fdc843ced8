// The records the screen is drawn from. They are plain data owned by the
// Viewer; the command loop, search and marking change them, and redrawScreen
// rebuilds the whole screen from them after every command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dolv {

// What decides how a document line looks on a text row, apart from the
// line itself; see DrawnText.
struct TextRowsLook {
  int screenRows = 0;
  int columns = 0;
  int pageLines = 0;
  std::int32_t lineCount = 0;
  int leftColumn = 0;
  int markTop = 0, markBottom = 0;
  int foundLine = 0, foundColumn = 0;
  std::size_t foundLength = 0;
  std::uint8_t blank = 0, regular = 0, marked = 0, found = 0;  // attributes
  int rulerOn = 0;  // what the first row shows, and in what colours
  std::uint8_t status = 0;
  bool operator==(const TextRowsLook&) const = default;
};

// What the last redraw left on the text rows: the lines from `topLine` on,
// drawn as `look` says. While the console's change count is still
// `consoleChanges`, nothing else has touched the screen, so a redraw of the
// same look that only moved the top line can move those rows and draw only
// the lines that came in.
struct DrawnText {
  bool valid = false;
  std::int32_t topLine = 0;
  std::uint64_t consoleChanges = 0;
  TextRowsLook look;
  bool plainStatus = false;  // the status line was the template as it is
};

// The wrap view's rows of the lines the last keys looked at, for one
// document and width: a page down breaks only the lines that came in.
struct WrapCache {
  const void* document = nullptr;
  std::int32_t lineCount = 0;
  int width = 0;
  std::deque<std::pair<std::int32_t, std::vector<std::int64_t>>> lines;
};

struct ViewState {
  std::int32_t topLine = 1;     // document line on the first text row (screen row 2)
  std::int32_t leftColumn = 1;  // document column in screen column 1
  std::int16_t pageLines = 20;  // screen rows minus 5: 20, 38 or 45 (under /FIT, any)
  bool fitWindow = false;       // /FIT: the screen is the terminal's window (screen/screen_size.h)
  bool filled = false;          // /FIT: the filled mode, the terminal's height; else 25 rows
  bool wrap = false;            // the wrap view (screen/wrap_view.h)
  std::int64_t topByte = 0;     // wrap view: the byte of topLine its top row starts at
  std::int16_t rulerOn = 0;
  std::int32_t rulerColumn = 0;  // leftColumn the ruler was built for; 0 = never
  std::string rulerLine;        // as wide as the screen
  std::string rulerTemplate;    // 89 characters, built once at set-up
  DrawnText drawn;
  WrapCache wrapRows;
};

// One occurrence of the search text in a line's bytes.
struct FoundSpan {
  std::int32_t offset = 0;  // of its first byte, from 0
  std::int32_t length = 0;  // its bytes in the document
  bool operator==(const FoundSpan&) const = default;
};

// Every occurrence of the search text that lies wholly in `bytes` (document
// bytes of one line, in the document's charset), left to right and not
// overlapping, appended to `out`.
using FindOccurrences = std::function<void(std::string_view bytes, std::vector<FoundSpan>& out)>;

struct SearchState {
  std::string searchText;  // as typed, or case-folded for a case-insensitive search
  std::int16_t ignoreCase = 0;  // -1 when the last search ignores case
  std::int32_t foundPosition = 0;  // document position of the last hit
  std::int32_t foundLine = 0;
  std::int32_t foundColumn = 0;  // byte column of the hit's first byte in foundLine
  // Bytes the hit covers in the document from foundColumn on, which need not
  // be the search text's length (the document's charset and letter case
  // decide). 0 when there is nothing to show in the found-text colours:
  // before the first hit, and after any search that found nothing.
  std::int32_t foundLength = 0;
  // The search of the last search text, for the renderer to show the other
  // occurrences on the screen in a quieter style than the hit; empty before
  // the first search. Shown only while foundLength is not 0.
  FindOccurrences findOccurrences;
};

struct MarkRange {
  std::int32_t markTop = 0;  // both 0 when nothing is marked
  std::int32_t markBottom = 0;
};

// The run-wide values of the run sequence.
struct RunValues {
  std::string documentName;
  std::string keyHintLine;     // 80 characters: key hints or the mouse button bar
  std::string statusTemplate;  // print template of the status line
  std::string messageField;    // a backslash, 78 blanks, a backslash
  int startForeground = 7;
  int startBackground = 0;
  std::string glyphTrailer;  // stays empty on a terminal
  std::int16_t mouseButtons = 0;
  // A row that the last operation left a message on (the search's
  // not-found line on row 2, a copy's progress on the status row); the next
  // redraw keeps that row as it is, so the message is seen until the next
  // key. 0 = none. The redraw clears it.
  int keepRow = 0;
  // Draws a full-screen text shown now (help, the memory report, the logo)
  // again, over the document view just drawn afresh: a resize calls it. Empty
  // while the document view is the screen (prompts and messages over it are
  // kept by the resize itself). Set for a while through RepaintScope.
  std::function<void()> repaint;
};

// Sets run.repaint for its lifetime, then puts the one before it back.
class RepaintScope {
 public:
  RepaintScope(RunValues& run, std::function<void()> repaint) : run_(run), before_(std::move(run.repaint)) {
    run_.repaint = std::move(repaint);
  }
  RepaintScope(const RepaintScope&) = delete;
  RepaintScope& operator=(const RepaintScope&) = delete;
  ~RepaintScope() { run_.repaint = std::move(before_); }

 private:
  RunValues& run_;
  std::function<void()> before_;
};

// One colour entry: foreground 0-15, background 0-7 and the derived attribute.
struct ColourEntry {
  int foreground = 7;
  int background = 0;
  std::uint8_t attribute = 0x07;
};

// Entries 1 to 5: regular text, status line, marked text, found text, spare.
struct ColourTable {
  ColourEntry entry[6];  // index 0 unused, so entry[k] is entry k
  const ColourEntry& regular() const { return entry[1]; }
  const ColourEntry& status() const { return entry[2]; }
  const ColourEntry& marked() const { return entry[3]; }
  const ColourEntry& found() const { return entry[4]; }
};

}  // namespace dolv
