#include "config/usage.h"

#include <algorithm>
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

// Closes the first page in both variants. The plain page has 2 + 5 + 6 + 8 = 21 lines and the
// attached one 2 + 5 + 8 = 15, so with the prompt below them both fit a 25-row screen. Lines added
// here count against that.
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
// The leading blank separates this text from the name printed before it. The text is 62 characters
// long, so a name of 18 fills the 80 columns exactly and printNamedLine then adds no line break.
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

// The length must be 1, so a longer key string that merely begins with this byte does not abort.
// The empty key left by a mouse press is no Escape either.
bool isEscape(const std::string& key) { return key.size() == 1 && key[0] == kKeyEsc; }

// The usage lines as they go out. In the whole window (/FIT) the pause comes
// whenever the terminal's rows are full, so that no line scrolls off before
// it was seen, the message above the usage included; in the first version's
// screen it comes between the two pages only.
class UsagePrinter {
 public:
  explicit UsagePrinter(ConfigContext& context)
      : console_(context.console), mouseButtons_(context.run.mouseButtons), fit_(context.settings.fitWindow) {
    const int rows = console_.terminal().rows();
    const int columns = console_.terminal().columns();
    rows_ = rows > 0 ? rows : 25;
    columns_ = columns > 0 ? columns : kScreenColumns;
    free_ = rows_ - 1 - rowsAlreadyPrinted();
  }

  // False when Esc at a pause ended the usage.
  bool line(std::string_view text) {
    return show(text.size(), [&] { printLine(console_, text); });
  }
  bool namedLine(std::string_view before, const std::string& name, std::string_view after) {
    return show(before.size() + name.size() + after.size(), [&] { printNamedLine(console_, before, name, after); });
  }
  template <std::size_t N>
  bool lines(const std::string_view (&texts)[N]) {
    for (std::string_view text : texts)
      if (!line(text)) return false;
    return true;
  }
  // The pause between the pages of the first version's screen.
  bool pageEnd() { return fit_ || pause(); }

 private:
  // The rows the lines printed before the usage take on the terminal (the
  // console starts at the top in plain mode, and its rows follow the lines).
  int rowsAlreadyPrinted() const {
    int used = 0;
    const int last = console_.cursorRow() - (console_.cursorColumn() == 1 ? 1 : 0);
    for (int row = 1; row <= last; ++row) {
      int length = console_.columns();
      while (length > 0 && console_.readCell(row, length).character == U' ') --length;
      used += rowsOf(static_cast<std::size_t>(length));
    }
    return used;
  }

  int rowsOf(std::size_t cells) const {
    return std::max(1, static_cast<int>((cells + static_cast<std::size_t>(columns_) - 1) / static_cast<std::size_t>(columns_)));
  }

  template <typename Print>
  bool show(std::size_t cells, Print print) {
    const int rows = rowsOf(cells);
    // A line taller than the whole terminal still goes out, on a page of its own.
    if (fit_ && rows > free_ && free_ < rows_ - 1) {
      if (!pause()) return false;
      free_ = rows_ - 1;
    }
    print();
    free_ -= rows;
    // A line of all 80 columns leaves its line end to what comes next.
    full_ = cells == static_cast<std::size_t>(kScreenColumns);
    return true;
  }

  bool pause() {
    if (full_) console_.printText("", true);  // the prompt starts a row of its own
    full_ = false;
    if (morePause(console_, mouseButtons_, kMorePrompt, fit_ ? columns_ : kScreenColumns) == PauseResult::Continue)
      return true;
    console_.printText(kEscapeAborting, true);
    return false;
  }

  Console& console_;
  int mouseButtons_;
  bool fit_;
  int rows_ = 25;
  int columns_ = kScreenColumns;
  int free_ = 0;  // the rows left on this page; the last row is the prompt's
  bool full_ = false;
};

}  // namespace

PauseResult morePause(Console& console, int mouseButtons, std::string_view prompt, int columns) {
  console.flushKeys();
  if (!console.system().outputIsConsole()) return PauseResult::Continue;
  Colours current = GETCOLOR(console);
  console.setColours(15, current.background == 7 ? 0 : current.background);
  // The prompt stays on one row, where taking it away blanks it: on a narrow
  // terminal its last words go.
  std::string shown = std::string(prompt) + std::string(kMoreSuffix);
  if (columns > 1 && shown.size() >= static_cast<std::size_t>(columns)) {
    const std::size_t blank = shown.rfind(' ', static_cast<std::size_t>(columns - 1));
    shown.resize(blank != std::string::npos && blank >= prompt.size() ? blank : static_cast<std::size_t>(columns - 1));
  }
  console.printText(shown, false);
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
  UsagePrinter out(context);
  const bool attached = context.settings.attachedDocument;
  bool shown = true;
  if (attached) {
    // A name field left blank still gives the heading a first word.
    const std::string name = context.run.documentName.empty() ? "DOLV" : context.run.documentName;
    shown = out.namedLine("", name, kAttachedHeading) && out.namedLine("  ", name, " [ /line ]");
  } else {
    shown = out.line(kPlainHeading) && out.line(kPlainCommand);
  }
  shown = shown && out.lines(kSyntaxLines) && (attached || out.lines(kFileLines)) && out.lines(kFirstPageLines) &&
          out.pageEnd() && out.lines(kSecondPageLines) && (!attached || out.lines(kAttachedClosingLines));
  return shown ? status : escapeStatus;
}

}  // namespace dolv
