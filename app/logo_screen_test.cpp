#include "app/logo_screen.h"

#include <gtest/gtest.h>

#include "app/run_testing.h"
#include "document/logo.h"
#include "platform/keys.h"

namespace dolv {
namespace {

struct LogoTest : ::testing::Test, AppTestViewer {
  LogoTest() { setDefaults(); }
  std::string logo(std::initializer_list<std::string> parts) {
    std::string s;
    for (const auto& p : parts) s += p;
    return s;
  }
};

TEST_F(LogoTest, RunsTakeTheirColoursAndThePromptIsCentredOnRow25) {
  terminal.key("x").pause(0).key("\r");  // a key typed early is discarded
  // The explicit lengths matter: without them each string would end at its leading NUL.
  std::string content = logo({std::string("\0\x1e", 2), "Hello", std::string("\0\x4f", 2), "World"});
  EXPECT_EQ(showLogo(viewer, content), LogoResult::Continue);
  EXPECT_EQ(row(1), "HelloWorld");
  EXPECT_EQ(viewer.console.readCell(1, 1).attribute, 0x1e);
  EXPECT_EQ(viewer.console.readCell(1, 6).attribute, 0x4f);
  EXPECT_EQ(viewer.console.readCell(2, 1).attribute, 0x1e);  // cleared in the first run's colour
  EXPECT_EQ(row(25), std::string(22, ' ') + kLogoPrompt);
  EXPECT_EQ(viewer.console.readCell(25, 1).attribute, viewer.settings.colours.status().attribute);
  EXPECT_TRUE(terminal.scriptEmpty());
}

// A logo that its program records as UTF-8 shows its characters: a wide one
// in two cells (one that the row's edge cuts starts the next row), a
// combining accent on the letter before it; the control characters and the
// colour runs act as in a code page 437 logo.
TEST_F(LogoTest, Utf8LogoShowsItsCharacters) {
  terminal.pause(0).key("\r");
  const std::string content =
      logo({std::string("\0\x1e", 2), "\xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9\n", std::string("\0\x4f", 2),
            "e\xCC\x81\xCC\x82\xCC\x83\tx\r", std::string(79, '-'), "\xE8\xAA\x9E"});
  EXPECT_EQ(showLogo(viewer, content, Charset::Utf8), LogoResult::Continue);
  const Console& c = viewer.console;
  EXPECT_EQ(c.readCell(1, 1), (Cell{U'\u65E5', 0x1e, 2}));
  EXPECT_EQ(c.readCell(1, 2), rightHalf(0x1e));
  EXPECT_EQ(c.readCell(1, 3).character, U'\u672C');
  EXPECT_EQ(c.readCell(1, 5).character, U' ');
  EXPECT_EQ(c.readCell(1, 9), (Cell{U'\u00E9', 0x1e}));
  EXPECT_EQ(c.readCell(1, 10), (Cell{U' ', 0x1e}));
  // Two marks join the e; a third has no room. The tab goes to column 9.
  Cell accented{U'e', 0x4f};
  accented.marks[0] = 0x301;
  accented.marks[1] = 0x302;
  EXPECT_EQ(c.readCell(2, 1), accented);
  EXPECT_EQ(c.readCell(2, 2).character, U' ');
  EXPECT_EQ(c.readCell(2, 9).character, U'x');
  EXPECT_EQ(row(3), std::string(79, '-'));
  EXPECT_EQ(c.readCell(4, 1), (Cell{U'\u8A9E', 0x4f, 2}));
  EXPECT_EQ(row(25), std::string(22, ' ') + kLogoPrompt);
}

// Code page 437 (every logo but those recorded as UTF-8): each byte is its
// glyph, bytes that would be UTF-8 included.
TEST_F(LogoTest, CodePage437LogoShowsEachByteAsItsGlyph) {
  terminal.pause(0).key("\r");
  EXPECT_EQ(showLogo(viewer, logo({std::string("\0\x07", 2), "\xC9\xCD\xBB caf\x82 caf\xC3\xA9"})),
            LogoResult::Continue);
  std::u32string shown;
  for (int column = 1; column <= 14; ++column) shown += viewer.console.readCell(1, column).character;
  EXPECT_EQ(shown, U"\u2554\u2550\u2557 caf\u00E9 caf\u251C\u2310");
}

// The attribute stays 0x07, from colours 7 on 0, although the run asks for 0x1e.
TEST_F(LogoTest, MonochromeKeepsTheCurrentColours) {
  viewer.settings.monochrome = true;
  viewer.console.setColours(7, 0);
  terminal.pause(0).ext(kScanDown);
  EXPECT_EQ(showLogo(viewer, logo({std::string("\0\x1e", 2), "Mono"})), LogoResult::Continue);
  EXPECT_EQ(viewer.console.readCell(1, 1).attribute, 0x07);
}

TEST_F(LogoTest, EscLeaves) {
  terminal.pause(0).key("\x1b");
  EXPECT_EQ(showLogo(viewer, std::string("\0\x07", 2)), LogoResult::Leave);
}

// The three contents lack the leading NUL, end in a NUL with no attribute, and consist of a lone
// NUL.
TEST_F(LogoTest, MalformedLogosShowTheErrorAndLeave) {
  for (const std::string& content : {std::string("no colour"), std::string("\0\x07text\0", 7), std::string("\0", 1)}) {
    SCOPED_TRACE(content.size());
    double start = system.clock;
    int beeps = terminal.beeps;
    EXPECT_EQ(showLogo(viewer, content), LogoResult::Leave);
    EXPECT_EQ(terminal.beeps, beeps + 1);
    // Measured on the test system's own clock.
    EXPECT_NEAR(system.clock - start, 5.0, 0.01);
  }
  bool found = false;
  // Searches every row, because the message is printed wherever the cursor stands.
  for (int r = 1; r <= 25; ++r) found = found || row(r) == kLogoNoInitialColour;
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace dolv
