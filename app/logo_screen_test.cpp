/*
 * Shows logos built from raw bytes on a scripted terminal and checks the cells, the prompt and the
 * answer returned. A pause in the script marks keys that arrive only once the prompt is up.
 */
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
