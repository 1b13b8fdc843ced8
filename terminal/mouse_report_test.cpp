/*
 * Checks the two report parsers on literal input, then feeds parsed reports to a MouseState and
 * looks at its cell, held flags and press counts. Each MouseState test starts from a fresh state,
 * and its steps build on one another, so their order matters. The last test covers the keys that
 * wheel reports turn into.
 */
#include "terminal/mouse_report.h"

#include <gtest/gtest.h>

#include "terminal/key_decoder.h"
#include "platform/keys.h"

namespace dolv {
namespace {

// A body that fails to parse is reported with its text, and the default report lets the test go on
// instead of reading an empty optional.
MouseReport sgr(const char* body) {
  auto r = parseSgrReport(body);
  EXPECT_TRUE(r.has_value()) << body;
  return r.value_or(MouseReport{});
}

TEST(MouseReport, ParsesSgrAndX10) {
  const struct {
    const char* name;
    std::optional<MouseReport> report;
    MouseReport::Kind kind;
    int button, column, row;
  } cases[] = {
      {"sgr left press", parseSgrReport("0;6;1M"), MouseReport::Kind::Press, 0, 6, 1},
      {"sgr right release", parseSgrReport("2;80;25m"), MouseReport::Kind::Release, 2, 80, 25},
      {"sgr drag", parseSgrReport("32;11;5M"), MouseReport::Kind::Motion, 0, 11, 5},
      {"sgr wheel up", parseSgrReport("64;1;1M"), MouseReport::Kind::WheelUp, 0, 1, 1},
      {"sgr wheel down", parseSgrReport("65;1;1M"), MouseReport::Kind::WheelDown, 0, 1, 1},
      {"x10 press", parseX10Report(" &!"), MouseReport::Kind::Press, 0, 6, 1},
      {"x10 release", parseX10Report("#&!"), MouseReport::Kind::Release, -1, 6, 1},
      {"x10 column 100", parseX10Report(std::string{' ', static_cast<char>(132), '!'}), MouseReport::Kind::Press, 0, 100, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.report.has_value());
    EXPECT_EQ(c.report->kind, c.kind);
    // The parser leaves the button of a wheel report at its default, so it is not compared.
    if (c.kind != MouseReport::Kind::WheelUp && c.kind != MouseReport::Kind::WheelDown) {
      EXPECT_EQ(c.report->button, c.button);
    }
    EXPECT_EQ(c.report->column, c.column);
    EXPECT_EQ(c.report->row, c.row);
  }
  // Among these are a missing final letter, a wrong one, a row of 0, a byte after the end, a
  // six-digit number and an empty first field.
  for (const char* bad : {"", "0;6", "0;6;1", "0;6;1X", "0;0;1M", "0;6;1Mx", "999999;1;1M", ";1;1M"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseSgrReport(bad).has_value());
  }
  EXPECT_FALSE(parseX10Report("  ").has_value());
  EXPECT_FALSE(parseX10Report("   ").has_value());  // column 0
}

TEST(MouseState, CountsPressesAndTracksHeldButtons) {
  MouseState m;
  m.apply(sgr("0;10;5M"), 25, 25);
  EXPECT_TRUE(m.leftHeld());
  // Code 32 is the motion bit with button 0: a drag moves the cell and adds no press.
  m.apply(sgr("32;11;5M"), 25, 25);
  EXPECT_EQ(m.cell().column, 11);
  m.apply(sgr("32;12;6M"), 25, 25);
  EXPECT_EQ(m.cell().row, 6);
  m.apply(sgr("0;12;6m"), 25, 25);
  EXPECT_FALSE(m.leftHeld());
  m.apply(sgr("2;1;1M"), 25, 25);
  EXPECT_TRUE(m.rightHeld());
  m.apply(sgr("0;6;1M"), 25, 25);
  m.apply(sgr("0;6;1m"), 25, 25);
  // Two left presses and one right press came since the start; the drags and releases between them
  // do not count.
  MousePresses p = m.takePresses();
  EXPECT_EQ(p.left, 2);
  EXPECT_EQ(p.right, 1);
  // Taking the presses has reset them, so a second call finds none.
  p = m.takePresses();
  EXPECT_EQ(p.left + p.right, 0);
}

TEST(MouseState, KeyOrFocusLossReleasesALostRelease) {
  MouseState m;
  m.apply(sgr("0;10;5M"), 25, 25);
  m.apply(sgr("2;10;5M"), 25, 25);
  // Neither button got a release report, so only this call can clear the flags.
  m.releaseAll();
  EXPECT_FALSE(m.leftHeld());
  EXPECT_FALSE(m.rightHeld());
  // The bytes less 32 give button 0, column 6, row 1; in the next report '#' gives 3, a release
  // without a button, which clears both flags.
  m.apply(*parseX10Report(" &!"), 25, 25);
  m.apply(*parseX10Report("#&!"), 25, 25);  // X10 does not name the button released
  EXPECT_FALSE(m.leftHeld());
}

TEST(MouseState, ShortTerminalMapsItsLastRowToTheStatusRow) {
  MouseState m;
  // Column 90 is past the default model width and is clamped to 80, while the last of 24 rows maps
  // to row 25.
  m.apply(sgr("0;90;24M"), 24, 25);
  EXPECT_EQ(m.cell().row, 25);
  EXPECT_EQ(m.cell().column, 80);
  // Above the last terminal row, rows map one to one even on the short terminal.
  m.apply(sgr("0;5;23M"), 24, 25);
  EXPECT_EQ(m.cell().row, 23);
  m.apply(sgr("0;5;40M"), 50, 25);  // below the screen on a tall terminal
  EXPECT_EQ(m.cell().row, 25);
  m.apply(sgr("0;190;5M"), 50, 25, 200);  // a model as wide as its terminal
  EXPECT_EQ(m.cell().column, 190);
  m.apply(sgr("0;250;5M"), 50, 25, 200);
  EXPECT_EQ(m.cell().column, 200);
}

TEST(MouseState, WheelIsUpAndDown) {
  // Codes 64 and 65 differ only in the lowest bit, which picks up or down.
  EXPECT_EQ(wheelKey(sgr("64;1;1M")), extendedKey(kScanUp));
  EXPECT_EQ(wheelKey(sgr("65;1;1M")), extendedKey(kScanDown));
  EXPECT_EQ(wheelKey(sgr("0;1;1M")), "");
}

}  // namespace
}  // namespace dolv
