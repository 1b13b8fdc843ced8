#include "config/usage.h"

#include <string>

#include "platform/keys.h"
#include "screen/getcolor.h"
#include "screen/mouse.h"

namespace dolv {
namespace {

// Lines 8 to 13 belong to the plain variant only.
constexpr std::string_view kSyntaxLines[] = {
    "    [ /line ] [ /MONO | /COLOR ] [ /EGA | /VGA ] [ /-MOUSE ] [ /DOS | /-DOS ]",
    "    [ /Iinitfile | /-I ] [ /Q ] [ /PORT=port ] [ /INITT=string ] ",
    "    [ /INITW=string ] [ /AFTERP=string ] [ /AFTERF=string ] ",
    "    [ /COLOR=nnn nnn nnn nnn ] [ /? ]",
    "where:",
};

constexpr std::string_view kFileLines[] = {
    "  filespec is the name of the file you want to view.  Can include drive, path,",
    "     and wildcards if desired.  Defaults to every *.DOC, *.TXT, and *.BAT",
    "     file in the default subdirectory",
    "  @flistfile is the name of a text file that contains a list of files to process",
    "  /TITLE=\"title\" is text to appear instead of filename",
    "  /DATE=NONE says to skip showing the date/time stamp so longer title",
};

constexpr std::string_view kFirstPageLines[] = {
    "  /line says to put the given line number at the top of the screen.",
    "      Defaults to /1",
    "  /MONO (or /-COLOR) forces monochrome mode",
    "  /COLOR (or /-MONO) forces color mode",
    "  /EGA or /VGA tries to give you 43 or 50 lines per screen (Alt-E while in)",
    "  /-MOUSE gives you the non-mouse bar even if mouse is present",
    "  /DOS allows access to DOS functions",
    "  /-DOS prohibits access to DOS functions (Alt-J)",
};

constexpr std::string_view kSecondPageLines[] = {
    "  /Iinitfile says to load an initfile for default values and such;",
    "     searches throughout your path for it; defaults to /IDOLV.INI",
    "  /-I says to skip loading the init file",
    "  /Q suppresses the initfile messages",
    "  /PORT=port is the printer location.  Initially defaults to /PORT=LPT1:",
    "  /INITT=string string to send to printer if all lines <80 characters",
    "  /INITW=string string to send to printer if any lines >132 characters",
    "  /AFTERP=string string to send after partial page is printed",
    "  /AFTERF=string string to send after full document is printed",
    "  /COLOR=nnn nnn nnn nnn colors for regular text, status line, marked text,",
    "     and found text.  See docs",
    "  /? or /HELP gives you this syntactical help",
};

constexpr std::string_view kAttachedClosingLines[] = {
    "  --info describes the document; --verify checks that its text is intact",
    "",
    "Once you're in the program, press F1 to see a list of key options.",
};

constexpr std::string_view kPlainHeading = "DOLV text file viewer, by the DOLV authors.  Command syntax:";
constexpr std::string_view kPlainCommand = "  DOLV [ filespec | @flistfile ] [ /TITLE=\"title\" ] [ /DATE=NONE ]";
constexpr std::string_view kAttachedHeading = " document viewer, made with DOLV by the DOLV authors.  Syntax:";

// A line that fills all 80 columns already moves the cursor to the next
// row; a line break after it would leave an empty line between.
void printLine(Console& console, std::string_view line) {
  console.printText(line, line.size() != static_cast<std::size_t>(kScreenColumns));
}

// A line around the document name, which comes from the program file and is
// shown as glyphs.
void printNamedLine(Console& console, std::string_view before, const std::string& name, std::string_view after) {
  console.printText(before, false);
  console.printGlyphs(name, false);
  console.printText(after, before.size() + name.size() + after.size() != static_cast<std::size_t>(kScreenColumns));
}

template <std::size_t N>
void printLines(Console& console, const std::string_view (&lines)[N]) {
  for (std::string_view line : lines) printLine(console, line);
}

bool isEscape(const std::string& key) { return key.size() == 1 && key[0] == kKeyEsc; }

}  // namespace

PauseResult morePause(Console& console, int mouseButtons, std::string_view prompt) {
  console.flushKeys();
  if (!console.system().outputIsConsole()) return PauseResult::Continue;
  Colours current = GETCOLOR(console);
  console.setColours(15, current.background == 7 ? 0 : current.background);
  console.printText(std::string(prompt) + std::string(kMoreSuffix), false);
  console.setColours(current.foreground, current.background);

  // The terminal reports clicks only while the pause waits for one.
  if (mouseButtons != 0) mouseReporting(console, true);
  MouseReading reading(console, mouseButtons != 0);
  std::string key;
  while (true) {
    key = console.pollKey();
    if (!key.empty()) break;
    if (mouseButtons != 0) {
      MousePresses presses = mousePresses(console);
      if (presses.left > 0 || presses.right > 0) break;
    }
    console.waitForInput(-1);
  }
  mouseReporting(console, false);
  console.moveCursor(console.cursorRow(), 1);
  console.clearToEndOfRow();
  if (isEscape(key)) return PauseResult::Escape;
  console.clearScreen();
  return PauseResult::Continue;
}

int showUsageScreen(ConfigContext& context, int escapeStatus, int status) {
  Console& console = context.console;
  const bool attached = context.settings.attachedDocument;
  if (attached) {
    // A name field left blank still gives the heading a first word.
    const std::string name = context.run.documentName.empty() ? "DOLV" : context.run.documentName;
    printNamedLine(console, "", name, kAttachedHeading);
    printNamedLine(console, "  ", name, " [ /line ]");
  } else {
    printLine(console, kPlainHeading);
    printLine(console, kPlainCommand);
  }
  printLines(console, kSyntaxLines);
  if (!attached) printLines(console, kFileLines);
  printLines(console, kFirstPageLines);

  if (morePause(console, context.run.mouseButtons, kMorePrompt) == PauseResult::Escape) {
    console.printText(kEscapeAborting, true);
    return escapeStatus;
  }

  printLines(console, kSecondPageLines);
  if (attached) printLines(console, kAttachedClosingLines);
  return status;
}

}  // namespace dolv
