/*
 * Runs option strings through the tokenizer and the option table and checks what they leave in the
 * settings record, in the run values and on the plain output. applyText hands one string straight
 * to applyOptions, so stored defaults, init file, environment and colour finishing play no part. A
 * result of nullopt means set-up would go on; 255 and 0 are exit statuses after the usage screen
 * or the version line. The table cases build a fresh SetupFixture per string, while some later
 * checks apply a second string to the same fixture, where earlier settings carry over.
 */
#include "config/options.h"

#include <gtest/gtest.h>

#include <functional>

#include "config/setup_testing.h"

namespace dolv {
namespace {

// Applies `options` as the whole combined option string; standard output is
// redirected, so a usage screen runs through without its pause.
std::optional<int> applyText(SetupFixture& b, const std::string& options) {
  b.system.console = false;
  TokenList tokens = tokenize(options);
  return applyOptions(b.context, tokens);
}

TEST(Options, ApplyByTheFirstMatchingRow) {
  using Check = std::function<void(const SetupFixture&)>;
  const struct {
    const char* options;
    Check check;
  } cases[] = {
      {"-mono", [](const SetupFixture& b) { EXPECT_TRUE(b.settings.monochrome); }},
      {"/MONO /-mono", [](const SetupFixture& b) { EXPECT_FALSE(b.settings.monochrome); }},
      {"/MONO /color", [](const SetupFixture& b) { EXPECT_FALSE(b.settings.monochrome); }},
      {"/-COLOR", [](const SetupFixture& b) { EXPECT_TRUE(b.settings.monochrome); }},
      {"/port=com1:", [](const SetupFixture& b) { EXPECT_EQ(b.settings.printerPort, "COM1:"); }},
      {"/plpt2:", [](const SetupFixture& b) { EXPECT_EQ(b.settings.printerPort, "LPT2:"); }},
      {"/PTYPE=EPSON", [](const SetupFixture& b) { EXPECT_EQ(b.settings.printerPort, "LPT1:"); }},
      {"/title=My", [](const SetupFixture& b) { EXPECT_EQ(b.settings.documentTitle, "My"); }},
      {"/TITLE=Two Words",
       [](const SetupFixture& b) {
         // Without quotes around the whole token the blank ends it, so "Words" is a second token
         // and becomes the file specification, upper-cased, while the title keeps its letter case.
         EXPECT_EQ(b.settings.documentTitle, "Two");
         EXPECT_EQ(b.settings.fileSpec, "WORDS");
       }},
      {"\"/TITLE=Two Words\"", [](const SetupFixture& b) { EXPECT_EQ(b.settings.documentTitle, "Two Words"); }},
      {"/TITLE=\"Quoted\"", [](const SetupFixture& b) { EXPECT_EQ(b.settings.documentTitle, "\"Quoted\""); }},
      {"/12abc", [](const SetupFixture& b) { EXPECT_EQ(b.settings.startLine, 12); }},
      {"-5", [](const SetupFixture& b) { EXPECT_EQ(b.settings.startLine, 5); }},  // "-" reads as "/"
      {"/2.7", [](const SetupFixture& b) { EXPECT_EQ(b.settings.startLine, 3); }},
      {"/2.5", [](const SetupFixture& b) { EXPECT_EQ(b.settings.startLine, 2); }},
      {"/3.5", [](const SetupFixture& b) { EXPECT_EQ(b.settings.startLine, 4); }},
      {"/0.4", [](const SetupFixture& b) { EXPECT_EQ(b.settings.startLine, 1); }},
      {"/40000", [](const SetupFixture& b) { EXPECT_EQ(b.settings.startLine, 40000); }},
      {"/99999999999999999999999999999999", [](const SetupFixture& b) { EXPECT_EQ(b.settings.startLine, INT32_MAX); }},
      {"/IFOO.INI /TABS /H /KEEP /-I /INUL: /Q /TIME /WRAP /INDENT=2 /TRUNC ***",
       [](const SetupFixture& b) {
         // These tokens are accepted without a message and none is mistaken for a file name. /H is
         // not a help request, and /IFOO.INI passes although /IFOO is refused in the next test.
         EXPECT_TRUE(b.terminal.plainOutput.empty());
         EXPECT_EQ(b.settings.fileSpec, "");
       }},
      {"/DATE=NONE", [](const SetupFixture& b) { EXPECT_EQ(b.settings.documentDate, ""); }},
      {"/-DOS", [](const SetupFixture& b) { EXPECT_FALSE(b.settings.dosAccess); }},
      {"/INITT=&H1B45 /INITW=\\027W /AFTERP=NULL /AFTERF=",
       [](const SetupFixture& b) {
         // &H1B45 is read as the hex bytes 1B and 45 ("E"), and \027 as decimal 27, the same
         // escape byte. The literal is split because E is a hex digit and would otherwise join the
         // \x1b escape.
         EXPECT_EQ(b.settings.narrowInit, "\x1b" "E");
         EXPECT_EQ(b.settings.wideInit, "\x1b" "W");
         // Both trailers default to a form feed, so an empty string shows that NULL and a missing
         // value each replaced it.
         EXPECT_EQ(b.settings.partialTrailer, "");
         EXPECT_EQ(b.settings.fullTrailer, "");
       }},
      {"/INITT=abc", [](const SetupFixture& b) { EXPECT_EQ(b.settings.narrowInit, "abc"); }},
      {"@List.Txt", [](const SetupFixture& b) { EXPECT_EQ(b.settings.listFileName, "List.Txt"); }},
      {"readme.doc", [](const SetupFixture& b) { EXPECT_EQ(b.settings.fileSpec, "README.DOC"); }},
      {"/COLOR=7",
       [](const SetupFixture& b) {
         // A group splits by position: the first two characters are the foreground and the third
         // the background. A lone "7" has no third character, so the background is 0.
         EXPECT_EQ(b.settings.colours.entry[1].foreground, 7);
         EXPECT_EQ(b.settings.colours.entry[1].background, 0);
         EXPECT_TRUE(b.settings.colourOptionApplied);
       }},
      {"/COLOR=150 151 157 143 124 /DOS",
       [](const SetupFixture& b) {
         // The five groups fill entries 1 to 5 in turn, so 143 lands in entry 4 as foreground 14
         // and background 3. /DOS is applied as an option of its own.
         const ColourEntry* e = b.settings.colours.entry;
         EXPECT_EQ(e[1].foreground, 15);
         EXPECT_EQ(e[1].background, 0);
         EXPECT_EQ(e[2].background, 1);
         EXPECT_EQ(e[3].background, 7);
         EXPECT_EQ(e[4].foreground, 14);
         EXPECT_EQ(e[4].background, 3);
         EXPECT_EQ(e[5].foreground, 12);
         EXPECT_EQ(e[5].background, 4);
         EXPECT_EQ(b.settings.fileSpec, "");  // no group was applied as a token
       }},
      {"/COLOR=1a2",
       [](const SetupFixture& b) {
         // The foreground characters are "1a", whose numeric value stops at the letter and gives
         // 1; the third character gives 2.
         EXPECT_EQ(b.settings.colours.entry[1].foreground, 1);
         EXPECT_EQ(b.settings.colours.entry[1].background, 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    SetupFixture b;
    EXPECT_EQ(applyText(b, c.options), std::nullopt);
    c.check(b);
  }
}

TEST(Options, UnexpectedParametersEndInTheUsageScreen) {
  const struct {
    const char* options;
    const char* line;
  } cases[] = {
      {"/0", "Unexpected parameter \"/0\""},
      {"/-5", "Unexpected parameter \"/-5\""},
      {"/", "Unexpected parameter \"/\""},
      {"-", "Unexpected parameter \"/\""},
      {"/IFOO", "Unexpected parameter \"/IFOO\""},
      {"/Bogus", "Unexpected parameter \"/Bogus\""},
      {"one two", "Unexpected parameter \"two\""},
      {"/COLOR=150 151 000 143", "Unexpected parameter \"143\""},
      {"/MONO ; monochrome", "Unexpected parameter \"monochrome\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    SetupFixture b;
    EXPECT_EQ(applyText(b, c.options), 255);
    ASSERT_FALSE(b.lines().empty());
    EXPECT_EQ(b.lines()[0], c.line);
    EXPECT_EQ(b.lines()[1].rfind("DOLV", 0), 0u) << "the usage screen follows the message";
  }
  // Tokens before the failing one keep their effect. 000 ends the colour groups and is taken as
  // the file specification, which leaves 143 as a second file name and therefore unexpected.
  SetupFixture b;
  applyText(b, "/COLOR=150 151 000 143");
  EXPECT_EQ(b.settings.colours.entry[2].background, 1);
  EXPECT_EQ(b.settings.colours.entry[3].foreground, 7);  // not changed by 000
  EXPECT_EQ(b.settings.fileSpec, "000");
}

TEST(Options, HelpAndTheAttachedDocumentToken) {
  for (const char* help : {"/?", "-?", "/help", "-HELP"}) {
    SCOPED_TRACE(help);
    SetupFixture b;
    EXPECT_EQ(applyText(b, help), 255);
    // rfind with position 0 is a prefix test. The plain heading appears because no "." token has
    // marked the document as attached.
    EXPECT_EQ(b.lines()[0].rfind("DOLV", 0), 0u);
  }

  SetupFixture b;
  // The "." comes last and so overwrites the title and date set before it. The marker's trailing
  // blanks are cut from the title.
  EXPECT_EQ(applyText(b, "/TITLE=Old /DATE=NONE ."), std::nullopt);
  EXPECT_TRUE(b.settings.attachedDocument);
  EXPECT_EQ(b.settings.documentTitle, "Braxo product notes");
  EXPECT_EQ(b.settings.documentDate, "04/14/19 20:55");
  // The same fixture is used again with the order turned round, so the options after "." now win
  // over the marker values.
  applyText(b, ". /TITLE=Notes /DATE=NONE");
  EXPECT_EQ(b.settings.documentTitle, "Notes");
  EXPECT_EQ(b.settings.documentDate, "");

  SetupFixture word;
  // The third character is "n", not "/", so this text is no date. It joins the trimmed title with
  // no blank between, and the date ends up empty instead of keeping its default "Y".
  word.markers.date = "final edition ";
  applyText(word, ".");
  EXPECT_EQ(word.settings.documentTitle, "Braxo product notesfinal edition");
  EXPECT_EQ(word.settings.documentDate, "");

  SetupFixture blank;
  blank.markers.title = std::string(30, ' ');
  blank.markers.date = std::string(14, ' ');
  applyText(blank, ".");
  EXPECT_EQ(blank.settings.documentTitle, "");
  EXPECT_EQ(blank.settings.documentDate, "");

  // The "." must come before the help token: the usage screen picks its variant from
  // attachedDocument at the moment it is shown.
  SetupFixture attached;
  EXPECT_EQ(applyText(attached, ". -help"), 255);
  EXPECT_EQ(attached.lines()[0].rfind("BRAXODOC", 0), 0u);
}

TEST(Options, UnixHelpAndVersionEndWithStatusZero) {
  SetupFixture help;
  // --help shows the same usage as /HELP but ends with 0 instead of 255.
  EXPECT_EQ(applyText(help, ". --help"), 0);
  EXPECT_EQ(help.lines()[0].rfind("BRAXODOC document viewer", 0), 0u);
  // This line belongs to the second usage page, so finding it shows that the output ran past the
  // page end without waiting for a key.
  EXPECT_NE(help.terminal.plainOutput.find("/? or /HELP gives you this syntactical help"), std::string::npos);

  SetupFixture version;
  EXPECT_EQ(applyText(version, ". --VERSION"), 0);
  EXPECT_EQ(version.terminal.plainOutput, std::string(kVersionLine) + "\n");
  EXPECT_EQ(std::string(kVersionLine).rfind("DOLV ", 0), 0u);
}

TEST(Options, DebugMouseAndScreenSize) {
  SetupFixture b;
  applyText(b, "/MONO /DEBUG /-dos ***");
  // Only tokens after /DEBUG are echoed, so /MONO is absent. They are echoed as typed, in lower
  // case here, and still take effect.
  EXPECT_EQ(b.lines(), (std::vector<std::string>{"DEBUG: Portion$()=/-dos", "DEBUG: Portion$()=***"}));
  EXPECT_FALSE(b.settings.dosAccess);

  SetupFixture mouse;
  mouse.run.mouseButtons = 2;
  const double start = mouse.system.clock;
  applyText(mouse, "/MOUSE");
  EXPECT_TRUE(mouse.terminal.plainOutput.empty());
  // /-MOUSE sets the button count to 0, so the /MOUSE after it finds no mouse and gives the
  // message, one beep and a pause.
  applyText(mouse, "/-MOUSE /MOUSE");
  EXPECT_EQ(mouse.run.mouseButtons, 0);
  EXPECT_EQ(mouse.lines(), std::vector<std::string>{"/MOUSE ignored--no mouse detected"});
  EXPECT_EQ(mouse.terminal.beeps, 1);
  // The start time was read before the first /MOUSE, so the total of one second also shows that
  // the accepted one did not pause.
  EXPECT_DOUBLE_EQ(mouse.system.clock - start, 1.0);  // the one-second pause

  SetupFixture early;  // a key ends the pause early
  early.terminal.pause(0.25).key("x");
  const double before = early.system.clock;
  applyText(early, "/MOUSE");
  EXPECT_DOUBLE_EQ(early.system.clock - before, 0.25);

  // The screen's options are settled when the screen starts (screen/screen_size.h),
  // once all of them are known: /EGA before /-FIT still asks for the largest mode.
  const struct {
    // The empty string pins the defaults. Where a pair contradicts itself the later token wins, so
    // /-FIT /FIT leaves fitWindow true.
    const char* options;
    bool fit, largest, wrap;
  } screens[] = {
      {"", true, false, false},
      {"/vga", true, true, false},
      {"/EGA /-FIT", false, true, false},
      {"-fit", true, false, false},
      {"/-FIT /FIT", true, false, false},
      {"/LWRAP", true, false, true},
      {"-lwrap /-LWRAP", true, false, false},
  };
  for (const auto& c : screens) {
    SCOPED_TRACE(c.options);
    SetupFixture size;
    EXPECT_EQ(applyText(size, c.options), std::nullopt);
    EXPECT_TRUE(size.terminal.plainOutput.empty());
    EXPECT_EQ(size.settings.fitWindow, c.fit);
    EXPECT_EQ(size.settings.largestMode, c.largest);
    EXPECT_EQ(size.settings.wrapLines, c.wrap);
  }
}

TEST(Options, TwentyOneTokensLeaveTheLastOneOut) {
  SetupFixture b;
  std::string options;
  // Twenty /DOS tokens fill slots 1 to 20, so /-DOS stays in slot 0 as left-over text, which is
  // not applied; had it been, dosAccess would be false.
  for (int i = 0; i < 20; ++i) options += "/DOS ";
  EXPECT_EQ(applyText(b, options + "/-DOS"), std::nullopt);
  EXPECT_TRUE(b.settings.dosAccess);
  EXPECT_TRUE(b.terminal.plainOutput.empty());

  // Colour groups never reach past slot 20.
  SetupFixture edge;
  options.clear();
  // The fillers take slots 1 to 18, /COLOR=150 takes 19 and 151 takes 20. The groups 157 and 143
  // stay in slot 0, so entry 3 keeps its default.
  for (int i = 0; i < 18; ++i) options += "*** ";
  EXPECT_EQ(applyText(edge, options + "/COLOR=150 151 157 143"), std::nullopt);
  EXPECT_EQ(edge.settings.colours.entry[2].background, 1);
  EXPECT_EQ(edge.settings.colours.entry[3].foreground, 7);  // its slot was the 21st
}

}  // namespace
}  // namespace dolv
