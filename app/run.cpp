#include "app/run.h"

#include <string>

#include "app/command_loop.h"
#include "app/document_info.h"
#include "app/document_run.h"
#include "app/logo_screen.h"
#include "app/window_fit.h"
#include "config/setup.h"
#include "document/markers.h"
#include "screen/button_bar.h"
#include "screen/getcolor.h"
#include "screen/mouse.h"
#include "screen/screen_size.h"

namespace dolv {
namespace {

std::string trimmed(const std::string& text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Messages meant for the screen, made safe for a log: printable ASCII stays,
// anything else becomes '?', and line ends are kept.
std::string forStderr(const std::string& cp437) {
  std::string out;
  for (unsigned char ch : cp437) {
    if (ch == '\n' || (ch >= 32 && ch < 127)) {
      out += static_cast<char>(ch);
    } else if (ch != '\r') {
      out += '?';
    }
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

void documentSetUp(Viewer& v) {
  v.view.leftColumn = 1;
  v.document.windowStart = 0;
  const ColourEntry& regular = v.settings.colours.regular();
  v.console.setColours(regular.foreground, regular.background);
  v.view.topLine = v.settings.startLine;
  if (v.view.topLine > v.document.lineCount && v.document.lineCount != 0) v.view.topLine = v.document.lineCount;
  redrawScreen(v);
  runCommandLoop(v);
}

void exitRestoration(Viewer& v) {
  Console& c = v.console;
  c.setColours(v.run.startForeground, v.run.startBackground);
  c.moveCursor(v.view.pageLines + 5, 1);
  c.clearToEndOfRow();
  c.moveCursor(v.view.pageLines + 4, 1);
  if (v.run.mouseButtons != 0) mouseHide(c);
  c.leaveFullScreen();
}

}  // namespace

int runViewer(Viewer& v) {
  // PROGRAM --info and PROGRAM --verify answer without a screen.
  if (auto request = documentRequest(v.system.arguments())) return answerDocumentRequest(v, *request);
  Console& c = v.console;
  // With standard output not a terminal the viewer acts as a pager: the
  // document text goes out unchanged. What configuration prints is held
  // back meanwhile: it belongs on standard output only when it ends in the
  // usage screen, and on standard error otherwise.
  const bool pager = !v.system.outputIsConsole();
  std::string held;
  if (pager) c.capturePlain(&held);

  v.view.pageLines = 20;
  v.run.mouseButtons = static_cast<std::int16_t>(mouseReset(c));
  c.clearScreen();
  IdentityMarkers markers = readIdentityMarkers();
  v.run.documentName = trimmed(markers.name);
  if (v.run.documentName == "DOLV" && !pager) {
    c.printText(std::string(kBannerStart) + kBannerDate + kBannerEnd, true);
  }

  ConfigContext config{c, v.system, v.fs, v.settings, v.view, v.run, markers};
  if (auto status = configurationSetup(config)) {
    if (pager) {
      c.capturePlain(nullptr);
      v.terminal.writePlain(held);
    }
    return *status;
  }

  v.run.messageField = "\\" + std::string(78, ' ') + "\\";
  v.run.keyHintLine = buildKeyHintLine(v.run.mouseButtons != 0);
  if (v.run.mouseButtons != 0) mouseMoveTo(c, 1, 6);
  v.run.statusTemplate = !v.settings.documentDate.empty()
                             ? "==\\                           \\ \\            \\ Line #####:##### Col ####:####==="
                             : "==\\                                          \\ Line #####:##### Col ####:####===";
  Colours start = GETCOLOR(c);
  v.run.startForeground = start.foreground;
  v.run.startBackground = start.background;

  AttachedContent content;
  if (Result<void> opened = openDocument(v, content); !opened) {
    if (pager) v.system.writeStderr(forStderr(held));
    v.system.writeStderr("dolv: " + opened.error() + "\n");
    return 1;
  }
  if (pager) {
    c.capturePlain(nullptr);
    v.system.writeStderr(forStderr(held));
    return writeDocumentText(v, false);
  }
  if (v.settings.ownColours) v.terminal.useOwnColours();
  mouseReporting(c, v.run.mouseButtons != 0);
  if (Result<void> full = c.enterFullScreen(); !full) {
    // Standard output is a terminal here, one that shows no full screen: no
    // byte of the document may act on it.
    v.system.writeStderr("dolv: " + full.error() + "; showing the document as plain text\n");
    return writeDocumentText(v, true);
  }

  v.view.fitWindow = v.settings.fitWindow;
  v.view.wrap = v.settings.wrapLines;
  startScreenSize(c, v.view, v.settings.largestMode);
  watchTerminalSize(v);

  bool show = true;
  if (!content.logo.empty()) show = showLogo(v, content.logo, content.logoCharset) == LogoResult::Continue;
  if (show) documentSetUp(v);
  v.document.lineIndex.clear();  // a large one lies in the program file's mapping
  v.document.programFile.reset();
  exitRestoration(v);
  return 0;
}

}  // namespace dolv
