#include "config/usage.h"

#include <gtest/gtest.h>

#include "config/options.h"
#include "config/setup_testing.h"

namespace dolv {
namespace {

using Lines = std::vector<std::string>;

const Lines kSyntax = {
    "    [ /line ] [ /MONO | /COLOR ] [ /EGA | /VGA ] [ /-MOUSE ] [ /DOS | /-DOS ]",
    "    [ /Iinitfile | /-I ] [ /Q ] [ /PORT=port ] [ /INITT=string ] ",
    "    [ /INITW=string ] [ /AFTERP=string ] [ /AFTERF=string ] ",
    "    [ /COLOR=nnn nnn nnn nnn ] [ /? ]",
    "where:",
};
const Lines kFileLines = {
    "  filespec is the name of the file you want to view.  Can include drive, path,",
    "     and wildcards if desired.  Defaults to every *.DOC, *.TXT, and *.BAT",
    "     file in the default subdirectory",
    "  @flistfile is the name of a text file that contains a list of files to process",
    "  /TITLE=\"title\" is text to appear instead of filename",
    "  /DATE=NONE says to skip showing the date/time stamp so longer title",
};
const Lines kFirstPage = {
    "  /line says to put the given line number at the top of the screen.",
    "      Defaults to /1",
    "  /MONO (or /-COLOR) forces monochrome mode",
    "  /COLOR (or /-MONO) forces color mode",
    "  /EGA or /VGA tries to give you 43 or 50 lines per screen (Alt-E while in)",
    "  /-MOUSE gives you the non-mouse bar even if mouse is present",
    "  /DOS allows access to DOS functions",
    "  /-DOS prohibits access to DOS functions (Alt-J)",
};
const Lines kSecondPage = {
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

// Appends the parts in the order given, so an expected screen reads as its list of blocks and a
// block missing from one variant is simply left out of the call.
Lines join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Everything after the heading line.
Lines body(const SetupFixture& b) {
  // One local copy supplies both iterators, which have to come from the same vector. At least one
  // line must have been printed, since begin() + 1 is not valid on an empty one.
  Lines lines = b.lines();
  return Lines(lines.begin() + 1, lines.end());
}

TEST(UsageScreen, PlainVariantRedirectedComesInOnePiece) {
  SetupFixture b;
  b.system.console = false;
  b.terminal.key("x");  // never read: redirected output does not pause
  EXPECT_EQ(showUsageScreen(b.context), 255);
  ASSERT_FALSE(b.lines().empty());
  EXPECT_EQ(b.lines()[0].rfind("DOLV ", 0), 0u);
  EXPECT_LE(b.lines()[0].size(), 80u);
  const Lines expected =
      join({{"  DOLV [ filespec | @flistfile ] [ /TITLE=\"title\" ] [ /DATE=NONE ]"}, kSyntax, kFileLines, kFirstPage,
            kSecondPage});
  EXPECT_EQ(body(b), expected);
  // Taking the prompt away writes carriage returns, so finding none shows that no prompt was
  // printed and erased.
  EXPECT_EQ(b.terminal.plainOutput.find('\r'), std::string::npos);
  EXPECT_EQ(b.terminal.plainOutput.back(), '\n');
}

TEST(UsageScreen, AttachedVariantNamesTheDocument) {
  SetupFixture b;
  b.system.console = false;
  b.settings.attachedDocument = true;
  EXPECT_EQ(showUsageScreen(b.context), 255);
  EXPECT_EQ(b.lines()[0].rfind("BRAXODOC ", 0), 0u);
  EXPECT_LE(b.lines()[0].size(), 80u);
  const Lines expected = join({{"  BRAXODOC [ /line ]"}, kSyntax, kFirstPage, kSecondPage,
                               {"  --info describes the document; --verify checks that its text is intact", "",
                                "Once you're in the program, press F1 to see a list of key options."}});
  EXPECT_EQ(body(b), expected);
}

TEST(UsageScreen, DocumentNameIsShownAsGlyphs) {
  // A name field patched with control bytes: each is one glyph, no line ends.
  SetupFixture b;
  b.system.console = false;
  b.settings.attachedDocument = true;
  // In the recorded output CR reads as ^M and LF as ^J, while BEL stays a raw byte. The name
  // therefore stays on one line in both places where it is used, and the beep count of 0 shows
  // that BEL was not sounded.
  b.run.documentName = "NO\rTE\n\a";
  EXPECT_EQ(showUsageScreen(b.context), 255);
  EXPECT_EQ(b.lines()[0].rfind("NO^MTE^J\a document viewer", 0), 0u);
  EXPECT_EQ(b.lines()[1], "  NO^MTE^J\a [ /line ]");
  EXPECT_EQ(b.terminal.beeps, 0);
}

TEST(UsageScreen, PausesBetweenThePagesOnTheConsole) {
  // The first version's screen pauses between its pages on any terminal.
  for (const auto& [rows, columns] : {std::pair{25, 80}, {10, 40}, {60, 200}}) {
    SCOPED_TRACE(columns);
    SetupFixture b;
    b.settings.fitWindow = false;
    b.terminal.setSize(rows, columns);
    b.terminal.key("early").pause(0).key("x");  // the waiting key is discarded
    EXPECT_EQ(showUsageScreen(b.context), 255);
    EXPECT_TRUE(b.terminal.scriptEmpty());
    const std::string prompt = "-- more -- -- press any key, Esc to abort";
    const std::string& out = b.terminal.plainOutput;
    const std::string lastOfFirstPage = kFirstPage.back() + "\n";
    const std::string blanks(static_cast<std::size_t>(std::min(columns, 80) - 1), ' ');
    const auto at = out.find(lastOfFirstPage + prompt + "\r" + blanks + "\r" + kSecondPage.front());
    EXPECT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(prompt), out.rfind(prompt));
  }
}

TEST(UsageScreen, EscapeAtThePauseAborts) {
  SetupFixture b;
  b.settings.fitWindow = false;
  b.terminal.pause(0).key("\x1b");
  EXPECT_EQ(showUsageScreen(b.context), 0);
  Lines lines = b.lines();
  ASSERT_FALSE(lines.empty());
  // The message is on the prompt's row: the prompt was taken away first.
  EXPECT_EQ(lines.back(), std::string(kMorePrompt) + std::string(kMoreSuffix) + "\r" + std::string(79, ' ') + "\r" +
                             std::string(kEscapeAborting));
  EXPECT_EQ(b.terminal.plainOutput.find(kSecondPage.front()), std::string::npos);

  // After a second plain argument the status is 255 already.
  SetupFixture second;
  second.terminal.pause(0).key("\x1b");
  TokenList tokens = tokenize("one two");
  EXPECT_EQ(applyOptions(second.context, tokens), 255);
  EXPECT_EQ(second.lines()[0], "Unexpected parameter \"two\"");
}

TEST(UsageScreen, MouseClickContinuesLikeAKey) {
  SetupFixture b;
  b.run.mouseButtons = 2;
  // No key is scripted, so the press alone has to end the wait. The key stays empty and the second
  // page is printed to its end.
  b.terminal.pause(0).mousePress(5, 5).mouseRelease(5, 5);
  EXPECT_EQ(showUsageScreen(b.context), 255);
  EXPECT_NE(b.terminal.plainOutput.find(kSecondPage.back()), std::string::npos);
  // Reports were on for the pause only.
  EXPECT_GT(b.terminal.waitsWithMouseReports, 0);
  EXPECT_FALSE(b.terminal.mouseReporting);

  SetupFixture noMouse;
  noMouse.terminal.pause(0).key(" ");
  EXPECT_EQ(showUsageScreen(noMouse.context), 255);
  // With no mouse buttons the pause must leave reporting off during its waits.
  EXPECT_EQ(noMouse.terminal.waitsWithMouseReports, 0);
}

// Plays plain output on a terminal of `rows` x `columns` that wraps at its
// right edge. At each more prompt and at the end, the lines shown since the
// page began must all be on the screen with the prompt's row (or the shell's,
// at the end) below them; a pause must be needed, that is the next line must
// not fit. Returns the pages' first lines.
std::vector<std::string> checkPages(const std::string& out, int rows, int columns) {
  std::vector<std::string> firsts;
  int row = 0, column = 0, pageStart = 0;
  bool pending = false;
  std::string current, pageFirst;
  auto rowsOf = [&](std::size_t cells) {
    return std::max<int>(1, static_cast<int>((cells + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns)));
  };
  const std::string prompt(kMorePrompt);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, prompt.size(), prompt) == 0 && column == 0) {
      EXPECT_LE(row - pageStart, rows - 1) << "lines scrolled off before the pause at " << pageFirst;
      // The prompt fits its row, and the line after the pause would not have.
      const std::size_t end = out.find('\r', i);
      if (end == std::string::npos) {
        ADD_FAILURE() << "the prompt is never taken away";
        break;
      }
      EXPECT_LT(static_cast<int>(end - i), columns);
      const std::size_t next = out.find_first_not_of(" \r", end);
      if (next != std::string::npos) {
        const std::size_t lineEnd = out.find('\n', next);
        EXPECT_GT(row - pageStart + rowsOf(std::min(lineEnd, out.size()) - next), rows - 1) << "a needless pause";
      }
      firsts.push_back(pageFirst);
      pageFirst.clear();
      pageStart = row;
      i = end;
      continue;
    }
    const char c = out[i];
    if (c == '\n') {
      if (pageFirst.empty()) pageFirst = current;
      current.clear();
      ++row;
      column = 0;
      pending = false;
    } else if (c == '\r') {
      column = 0;
      pending = false;
    } else {
      if (pending) {
        ++row;
        column = 0;
        pending = false;
      }
      current += c;
      if (column == columns - 1)
        pending = true;
      else
        ++column;
    }
  }
  EXPECT_LE(row - pageStart, rows - 1) << "the last page scrolled off";
  firsts.push_back(pageFirst);
  return firsts;
}

TEST(UsageScreen, InTheWholeWindowPausesWhenTheRowsAreFull) {
  const struct {
    int rows, columns;
    std::size_t pages;  // 0: not counted; the message line and the usage's 33 lines
  } cases[] = {{10, 40, 0}, {25, 80, 2}, {24, 80, 2}, {43, 132, 1}, {60, 200, 1}, {35, 80, 1}, {34, 80, 2}, {3, 40, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
    SetupFixture b;
    b.terminal.setSize(c.rows, c.columns);
    for (int k = 0; k < 40; ++k) b.terminal.pause(0).key(" ");
    TokenList tokens = tokenize("/ZZZ");
    EXPECT_EQ(applyOptions(b.context, tokens), 255);
    const std::vector<std::string> firsts = checkPages(b.terminal.plainOutput, c.rows, c.columns);
    if (c.pages > 0) {
      EXPECT_EQ(firsts.size(), c.pages);
    }
    // What went wrong is on the first page, at its top.
    EXPECT_EQ(firsts.front(), "Unexpected parameter \"/ZZZ\"");
    EXPECT_NE(b.terminal.plainOutput.find(kSecondPage.back()), std::string::npos);
  }
}

TEST(UsageScreen, EscapeAtAnyPauseOfTheWholeWindowAborts) {
  SetupFixture b;
  b.terminal.setSize(10, 40);
  b.terminal.pause(0).key(" ").pause(0).key("\x1b");
  EXPECT_EQ(showUsageScreen(b.context), 0);
  EXPECT_TRUE(b.terminal.scriptEmpty());
  EXPECT_EQ(b.lines().back().substr(b.lines().back().rfind('\r') + 1), std::string(kEscapeAborting));
  EXPECT_EQ(b.terminal.plainOutput.find(kSecondPage.front()), std::string::npos);
}

TEST(MorePause, PromptIsBrightWhiteOnTheCurrentBackground) {
  const struct {
    int foreground, background;
    // The attribute is background times 16 plus foreground: 15 on 1 gives 0x1F. In the last case
    // background 7 is replaced by 0, which gives 0x0F and not 0x7F.
    std::uint8_t promptAttribute;
  } cases[] = {{7, 0, 0x0F}, {3, 1, 0x1F}, {0, 7, 0x0F}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.background);
    SetupFixture b;
    ASSERT_TRUE(b.console.enterFullScreen().ok());  // so the wait shows the prompt in a frame
    b.console.setColours(c.foreground, c.background);
    b.console.moveCursor(10, 1);
    b.terminal.pause(0).key(" ");
    EXPECT_EQ(morePause(b.console, 0, kMorePrompt), PauseResult::Continue);
    // morePause has already cleared the screen, but the terminal still holds the frame shown
    // during the wait, so the prompt can be read here. Its 41 characters are the 10 of kMorePrompt
    // and the 31 of the suffix.
    EXPECT_EQ(b.terminal.rowText(10).substr(0, 41), "-- more -- -- press any key, Esc to abort");
    EXPECT_EQ(b.terminal.attributeAt(10, 1), c.promptAttribute);
    EXPECT_EQ(b.console.colours(), (Colours{c.foreground, c.background}));
    EXPECT_EQ(b.console.cursorRow(), 1) << "the second page starts at the top";
  }
}

}  // namespace
}  // namespace dolv
