#include "app/command_loop.h"

#include <algorithm>
#include <climits>

#include "app/memory_report.h"
#include "app/shell.h"
#include "config/options.h"
#include "ops/copy.h"
#include "ops/help.h"
#include "ops/marks.h"
#include "ops/prompt.h"
#include "ops/search.h"
#include "platform/keys.h"
#include "screen/button_bar.h"
#include "screen/mouse.h"
#include "screen/render.h"
#include "screen/screen_size.h"
#include "screen/wrap_view.h"
#include "text/decode.h"

namespace dolv {
namespace {

constexpr std::int32_t kMaxColumn = INT32_MAX - 80;  // the last column the window can show

std::int32_t clampColumn(std::int64_t column) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(column, 1, kMaxColumn));
}

void lineNumberPrompt(Viewer& v, char key) {
  const std::string entry = readPromptAnswer(v, key == '+' || key == '-' ? "Number of lines? " : "Goto which line? ");
  if (entry.empty()) return;
  std::int64_t n = entryNumber(entry);
  std::int64_t lineCount = v.document.lineCount;
  if (key == '+') {
    n = std::min<std::int64_t>(v.view.topLine + n, lineCount);
  } else if (key == '-') {
    n = std::max<std::int64_t>(v.view.topLine - n, 1);
  }
  if (n >= 1 && n <= lineCount) {
    v.view.topLine = static_cast<std::int32_t>(n);
    v.view.topByte = 0;
  }
}

// Keys a pager user presses first, where the key table leaves them free:
// each acts as the key it stands for (codes without such a twin stay as
// they are). The table's own bindings (g and G the line prompt, Ctrl-F and
// Ctrl-P the page eject) keep their meaning.
int pagerTwin(int code) {
  switch (code) {
    case 'q':
    case 'Q':
      return kKeyEsc;
    case ' ':
      return -kScanPgDn;
    case 'b':
    case kKeyCtrlB:
      return -kScanPgUp;
    case kKeyEnter:
    case 'j':
    case kKeyCtrlN:
    case kKeyCtrlE:
      return -kScanDown;
    case 'k':
    case kKeyCtrlY:
    case kKeyCtrlK:
      return -kScanUp;
    case 'n':
      return -kScanF3;
    case 'N':
      return -kScanF9;
    case 'h':
    case '?':
      return -kScanF1;
  }
  return code;
}

}  // namespace

// The initialisers are positional, so their order must follow the members of RenderInputs.
void redrawScreen(Viewer& viewer) {
  RenderInputs in{viewer.document, viewer.view,     viewer.marks,
                  viewer.search,   viewer.run,      viewer.settings.colours,
                  viewer.settings.documentTitle,    viewer.settings.documentDate};
  redrawScreen(viewer.console, in);
}

bool runCommand(Viewer& v, int code) {
  ViewState& view = v.view;
  const Document& doc = v.document;
  const std::int32_t longest = doc.longestLine;
  // The first version compared with 80 and 79, its screen's width and one
  // less; here that is the text area's width.
  const std::int64_t width = textWidth(v.console);
  // The page is what the user sees: on a terminal shorter than the screen,
  // less than pageLines.
  auto step = [&] { return pageStep(v.console, view); };
  bool redraw = true;
  if (view.wrap) {
    if (const std::optional<bool> moved = wrapMovement(v.console, v.document, view, pagerTwin(code))) {
      if (*moved) redrawScreen(v);
      return true;
    }
  }
  // An extended key's code is minus its scan code, a character's its code.
  switch (pagerTwin(code)) {
    case -kScanShiftTab:
      view.leftColumn = static_cast<std::int32_t>(view.leftColumn >= 9 ? view.leftColumn - 8 : 1);
      break;
    case -kScanAltE:
      toggleScreenSize(v.console, view);
      break;
    case -kScanAltW:
      toggleWrap(v.console, v.document, view, v.search);
      break;
    case -kScanAltR:
      view.rulerOn = static_cast<std::int16_t>(1 - view.rulerOn);
      break;
    case -kScanAltU:
      unmarkAll(v);
      break;
    case -kScanAltP:
      copyDialog(v, "PRINT");
      break;
    case -kScanAltD:
    case -kScanAltC:
      copyDialog(v, "COPY");
      break;
    case -kScanAltG:
    case -kScanAltJ:
      if (!v.settings.dosAccess) {
        v.console.beep();
        redraw = false;
      } else {
        runShell(v);
      }
      break;
    case -kScanAltB:
      markBottomLine(v);
      break;
    case -kScanAltM:
      markTopLine(v);
      break;
    case -kScanF1:
      showHelp(v);
      break;
    case -kScanF3:
      searchDocument(v, v.search.searchText, v.search.foundPosition + 1, v.search.ignoreCase);
      break;
    case -kScanF9:
      searchDocument(v, v.search.searchText, -(v.search.foundPosition + 1), v.search.ignoreCase);
      break;
    case -kScanHome:
      view.topLine = 1;
      break;
    case -kScanUp:
      if (view.topLine > 1) {
        --view.topLine;
      } else {
        redraw = false;
      }
      break;
    case -kScanPgUp:
      view.topLine = static_cast<std::int32_t>(view.topLine > step() ? view.topLine - step() : 1);
      break;
    case -kScanLeft:
      if (view.leftColumn > 1) {
        --view.leftColumn;
      } else {
        redraw = false;
      }
      break;
    case -kScanRight:
      if (view.leftColumn <= static_cast<std::int64_t>(longest) - width && view.leftColumn < kMaxColumn) {
        ++view.leftColumn;
      } else {
        redraw = false;
      }
      break;
    case -kScanEnd:  // the last line on the screen, above 2 blank rows when the rows allow
      view.topLine =
          static_cast<std::int32_t>(std::max(doc.lineCount - std::max(visibleTextRows(v.console, view) - 3, 0), 1));
      break;
    case -kScanDown:
      if (view.topLine < doc.lineCount) {
        ++view.topLine;
      } else {
        redraw = false;
      }
      break;
    case -kScanPgDn:
      if (view.topLine <= doc.lineCount - step()) {
        view.topLine = static_cast<std::int32_t>(view.topLine + step());
      } else {
        redraw = false;
      }
      break;
    case -kScanAltF1:
      showFreeMemory(v);
      break;
    case -kScanCtrlLeft:
      view.leftColumn = 1;
      break;
    case -kScanCtrlRight:
      view.leftColumn = clampColumn(static_cast<std::int64_t>(longest) - (width - 1));
      break;
    case -kScanCtrlPgDn:  // a single document, so no next one
    case -kScanCtrlPgUp:
      redraw = false;
      break;
    case kKeyCtrlF:
    case kKeyCtrlP:
      ejectPage(v);
      redraw = false;
      break;
    case kKeyTab:
      if (view.leftColumn + 8 > static_cast<std::int64_t>(longest) - (width - 1)) {
        view.leftColumn = clampColumn(static_cast<std::int64_t>(longest) - (width - 1));
      } else {
        view.leftColumn = clampColumn(view.leftColumn + 8);
      }
      break;
    case kKeyEsc:
      return false;
    case '#':
    case '+':
    case '-':
    case 'G':
    case 'g':
      lineNumberPrompt(v, static_cast<char>(code));
      break;
    case '/':
    case 'F':
    case '\\':
    case 'f':
      promptSearch(v, static_cast<char>(code));
      break;
    default:
      v.console.beep();
      redraw = false;
      break;
  }
  if (redraw) redrawScreen(v);
  return true;
}

int keyCode(const std::string& keyString) {
  if (keyString.size() == 2 && keyString[0] == '\0') return -static_cast<int>(static_cast<unsigned char>(keyString[1]));
  if (keyString.size() == 1) return static_cast<unsigned char>(keyString[0]);
  // A character typed outside ASCII: its code, which no binding has.
  if (!keyString.empty()) return static_cast<int>(text::readChar(Charset::Utf8, keyString).character);
  return 0;
}

// The clamp comes before the cast because converting a double outside the integer's range is
// undefined.
std::int64_t entryNumber(const std::string& entry) {
  // Far beyond any line number either way; the callers' range checks do the rest.
  double value = std::clamp(numericValue(entry), -1e9, 1e9);
  return static_cast<std::int64_t>(roundHalfEven(value));
}

int runCommandLoop(Viewer& v) {
  Console& c = v.console;
  // What is drawn goes out before the loop waits for anything.
  c.present();
  double lastMouseEvent = c.secondsSinceMidnight();
  while (true) {
    // With the ruler shown, as in a command's prompt or dialog, nothing reads
    // the mouse: a press then is dropped, never acted on later.
    const bool mouseInUse = v.run.mouseButtons > 0 && v.view.rulerOn == 0;
    c.setMouseRead(mouseInUse);
    int code = keyCode(c.pollKey());
    if (code == 0 && mouseInUse) code = mouseKey(c, lastMouseEvent);
    if (code == 0) {
      int timeout = -1;
      if (mouseInUse && mouseButtonsDown(c).left != 0) {
        double due = lastMouseEvent + kMouseRepeatSeconds - c.secondsSinceMidnight();
        timeout = std::max(1, static_cast<int>(due * 1000.0) + 1);
      }
      c.waitForInput(timeout);
      continue;
    }
    c.setMouseRead(false);
    if (!runCommand(v, code)) return 0;
  }
}

}  // namespace dolv
