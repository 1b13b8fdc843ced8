/*
 * Runs configurationSetup from start to finish and checks the finished settings, colour attributes
 * and ruler, or the message and exit status when it ends early. Input comes from the fixture's
 * stored defaults, the DOLV and NO_COLOR variables and the command-line arguments, all of which
 * must be in place before the call. The stored defaults contain ".", so a run counts as an
 * attached document unless a case replaces them or help comes first.
 */
#include "config/setup.h"

#include <gtest/gtest.h>

#include "config/setup_testing.h"

namespace dolv {
namespace {

// The defaulted comparison lets whole vectors of pairs be compared in one check.
struct Pair {
  int foreground, background;
  bool operator==(const Pair&) const = default;
};

std::vector<Pair> colours(const SetupFixture& b) {
  std::vector<Pair> out;
  // Entry 0 is left out, so element 0 of the result is entry 1, the regular text.
  for (int k = 1; k <= 5; ++k) out.push_back({b.settings.colours.entry[k].foreground, b.settings.colours.entry[k].background});
  return out;
}

// These repeat entries 1 to 5 of the schemes in setup.cpp, so a change to a scheme there has to be
// made here too.
const std::vector<Pair> kColourDisplay = {{15, 0}, {15, 1}, {15, 7}, {14, 3}, {12, 7}};
const std::vector<Pair> kMonochrome = {{15, 0}, {0, 7}, {0, 7}, {15, 6}, {15, 6}};
const std::vector<Pair> kOwnColours = {{7, 0}, {0, 7}, {0, 7}, {15, 7}, {15, 7}};

TEST(ConfigurationSetup, DefaultsFromTheStoredOptions) {
  SetupFixture b;
  b.settings.fileSpec = "LEFTOVER";  // set-up starts from the defaults
  EXPECT_EQ(configurationSetup(b.context), std::nullopt);
  const Settings& s = b.settings;
  EXPECT_EQ(colours(b), kColourDisplay);
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(s.colours.entry[k].attribute, makeAttribute(s.colours.entry[k].foreground, s.colours.entry[k].background));
  // The status line is entry 2, foreground 15 on background 1: 1 * 16 + 15 = 0x1F.
  EXPECT_EQ(s.colours.status().attribute, 0x1F);
  EXPECT_FALSE(s.monochrome);
  EXPECT_EQ(s.printerPort, "LPT1:");
  EXPECT_TRUE(s.dosAccess);
  EXPECT_TRUE(s.attachedDocument);
  EXPECT_EQ(s.documentTitle, "Braxo product notes");
  EXPECT_EQ(s.documentDate, "04/14/19 20:55");
  EXPECT_EQ(s.startLine, 1);
  EXPECT_EQ(s.fileSpec, "*.*");
  EXPECT_EQ(s.partialTrailer, "\x0c");
  EXPECT_EQ(s.fullTrailer, "\x0c");
  EXPECT_TRUE(b.terminal.plainOutput.empty());

  const std::string& ruler = b.view.rulerTemplate;
  ASSERT_EQ(ruler.size(), 89u);
  for (int p = 1; p <= 89; ++p) {
    SCOPED_TRACE(p);
    // Positions count from 1. Those ending in 5 differ from the plain mark, and from 10 to 81 each
    // "." is followed by a "0", as at 10 and 11.
    unsigned char expected = 209;
    if (p % 10 == 5) expected = 216;
    if (p <= 81 && p % 10 == 0) expected = '.';
    if (p <= 81 && p % 10 == 1 && p > 1) expected = '0';
    // The cast is needed because 209 and 216 would compare as negative numbers where char is
    // signed.
    EXPECT_EQ(static_cast<unsigned char>(ruler[p - 1]), expected);
  }
  EXPECT_EQ(b.view.rulerOn, 0);
  EXPECT_EQ(b.view.rulerColumn, 0);

  SetupFixture noDot;
  // Without the "." token the markers are not used, so title and date keep the defaults of the
  // settings record.
  noDot.markers.defaultOptions = "/-MONO /PLPT1: /DOS   ***";
  configurationSetup(noDot.context);
  EXPECT_EQ(noDot.settings.documentDate, "Y");
  EXPECT_EQ(noDot.settings.documentTitle, "");
  EXPECT_FALSE(noDot.settings.attachedDocument);
}

// A monochrome scheme replaces the colours only when no /COLOR= was applied, in whichever order
// the two came; entries without a group keep the display scheme. The stored defaults hold five
// tokens, so NO_COLOR sets monochrome before slot 6: after their /-MONO, but ahead of one in DOLV.
TEST(ConfigurationSetup, MonochromeSchemeAndColourOptions) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* dolv;     // DOLV variable
    const char* noColor;  // NO_COLOR
    bool monochrome;
    std::vector<Pair> colours;
    bool ownColours = false;  // drawn in the terminal's own colours
  } cases[] = {
      {"/MONO alone", {"/MONO"}, "", "", true, kMonochrome},
      {"/MONO then /COLOR=151", {"/MONO", "/COLOR=151"}, "", "", true,
       {{15, 1}, {15, 1}, {15, 7}, {14, 3}, {12, 7}}},
      {"/COLOR=151 then /MONO", {"/COLOR=151", "/MONO"}, "", "", true,
       {{15, 1}, {15, 1}, {15, 7}, {14, 3}, {12, 7}}},
      {"DOLV=/MONO, /COLOR on the command line", {"/COLOR"}, "/MONO", "", false, kColourDisplay},
      {"NO_COLOR", {}, "", "1", true, kOwnColours, true},
      {"NO_COLOR and /COLOR", {"/COLOR"}, "", "1", false, kColourDisplay},
      {"NO_COLOR and -mono in DOLV", {}, "-mono", "1", true, kOwnColours, true},
      {"NO_COLOR and /-MONO in DOLV", {}, "/-MONO", "1", false, kColourDisplay},
      {"NO_COLOR and /COLOR=", {"/COLOR=150", "010"}, "", "1", true, {{15, 0}, {1, 0}, {15, 7}, {14, 3}, {12, 7}}},
      {"an empty NO_COLOR does nothing", {}, "", "", false, kColourDisplay},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupFixture b;
    b.args(c.args);
    b.system.environment["DOLV"] = c.dolv;
    if (*c.noColor) b.system.environment["NO_COLOR"] = c.noColor;
    EXPECT_EQ(configurationSetup(b.context), std::nullopt);
    EXPECT_EQ(b.settings.monochrome, c.monochrome);
    EXPECT_EQ(colours(b), c.colours);
    EXPECT_EQ(b.settings.ownColours, c.ownColours);
  }
}

// Ranges are checked after all tokens have been applied, entry by entry and foreground first, so
// 999 reports 99 and not the background 9. "-10" splits into "-1" and "0". The number prints with
// a leading blank or minus sign and a trailing blank.
TEST(ConfigurationSetup, ColourOutOfRangeEndsInTheUsageScreen) {
  const struct {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"/COLOR=160"}, "Invalid foreground color 16 "},
      {{"/COLOR=158"}, "Invalid background color 8 "},
      {{"/COLOR=-10"}, "Invalid foreground color-1 "},
      {{"/COLOR=150", "151", "158", "169"}, "Invalid background color 8 "},  // only the first is reported
      {{"/COLOR=150", "999"}, "Invalid foreground color 99 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SetupFixture b;
    b.system.console = false;
    b.args(c.args);
    EXPECT_EQ(configurationSetup(b.context), 255);
    auto lines = b.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.line);
    EXPECT_EQ(lines[1].rfind("BRAXODOC", 0), 0u);  // the attached variant, "." came first
  }
}

TEST(ConfigurationSetup, HelpAndStartLine) {
  SetupFixture help;
  help.system.console = false;
  help.args({"/?"});
  EXPECT_EQ(configurationSetup(help.context), 255);
  EXPECT_EQ(help.lines()[0].rfind("DOLV", 0), 0u) << "the shortcut stops before the \".\"";

  SetupFixture line;
  line.args({"/40000"});
  EXPECT_EQ(configurationSetup(line.context), std::nullopt);
  // The value is above 32767, so it would not fit a signed 16-bit line number.
  EXPECT_EQ(line.settings.startLine, 40000);

  SetupFixture title;
  title.args({"/TITLE=Two Words"});  // one argument holding a blank
  configurationSetup(title.context);
  EXPECT_EQ(title.settings.documentTitle, "Two Words");
  // The default file specification shows that "Words" stayed inside the title argument and did not
  // become a token of its own.
  EXPECT_EQ(title.settings.fileSpec, "*.*");
}

}  // namespace
}  // namespace dolv
