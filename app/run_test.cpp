/*
 * Runs the whole sequence through runViewer against fakes of the system, terminal and file system.
 * A test first sets up options, environment, document image and scripted keys, because the viewer
 * reads them during the call; then it runs, and then it checks the exit status and where the
 * output landed. Three places are compared: the terminal's last frame, the plain output written
 * outside full screen, and the system's standard streams. The key script has to end the viewer,
 * since a script that runs out while the viewer waits throws std::runtime_error.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include "app/logo_screen.h"
#include "document/image_testing.h"
#include "platform/fake_file_system.h"
#include "platform/fake_terminal.h"
#include "platform/keys.h"
#include "screen/document_testing.h"
#include "text/cp437.h"

namespace dolv {
namespace {

constexpr const char* kProgram = "/usr/local/bin/notes";

// Member order matters: the terminal is built over system, and the viewer over the three fakes, so
// they must be declared before it. A test may alter image until it calls run().
struct RunTest : ::testing::Test {
  FakeSystem system;
  FakeTerminal terminal{system};
  FakeFileSystem fs;
  Viewer viewer{terminal, fs, system};
  testing::ProgramImage image = testing::withLines(numberedLines(100));

  RunTest() { system.programPath = kProgram; }
  // Stores the image anew at each call, so changes made to it since the last run take effect. The
  // viewer is the same object, so a second run() in a test starts with the state the first one
  // left.
  int run() {
    fs.addFile(kProgram, image.bytes());
    return runViewer(viewer);
  }
  // Reads the console's model, not the terminal's frame. On a blank row find_last_not_of gives
  // npos, and npos + 1 wraps to 0, so the result is "".
  std::string row(int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(unicodeToCp437(viewer.console.readCell(r, c).character));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST_F(RunTest, ShowsTheFirstScreenAndRestoresOnEsc) {
  terminal.key("\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(terminal.rowText(1).substr(0, 20), "== Press F1 for Help");
  EXPECT_EQ(terminal.rowText(2).substr(0, 7), "line 1 ");
  EXPECT_FALSE(terminal.isFullScreen());
  // The exit restoration: start colours, the last row blank in the colour of
  // its first cell, the cursor at the start of the second-last row.
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(viewer.console.readCell(25, 1).attribute, viewer.settings.colours.status().attribute);
  EXPECT_EQ(viewer.console.cursorRow(), 24);
  EXPECT_EQ(viewer.console.cursorColumn(), 1);
  EXPECT_EQ(viewer.console.colours(), (Colours{7, 0}));
}

TEST_F(RunTest, QLeavesLikeEsc) {
  for (const char* key : {"q", "Q"}) {
    SCOPED_TRACE(key);
    // A new terminal and viewer for each key, so that beeps and frames of the first pass cannot
    // satisfy the second.
    FakeTerminal fresh{system};
    Viewer v{fresh, fs, system};
    fresh.key(key);
    fs.addFile(kProgram, image.bytes());
    EXPECT_EQ(runViewer(v), 0);
    EXPECT_FALSE(fresh.isFullScreen());
    EXPECT_EQ(fresh.beeps, 0);
    EXPECT_EQ(fresh.rowText(2).substr(0, 7), "line 1 ");
  }
}

TEST_F(RunTest, NoColorDrawsInTheTerminalsOwnColours) {
  system.environment["NO_COLOR"] = "1";
  terminal.key("\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(terminal.ownColours);
  EXPECT_EQ(viewer.settings.colours.regular().attribute, 0x07);  // no background of its own
  EXPECT_EQ(viewer.settings.colours.status().attribute, 0x70);   // reverse video
}

TEST_F(RunTest, UnpatchedProgramWritesTheBannerBeforeAnything) {
  system.args = {"/MOUSE"};
  terminal.pause(2).key("\x1b");  // after the warning's one-second pause
  EXPECT_EQ(run(), 0);
  std::string banner = std::string(kBannerStart) + kBannerDate + kBannerEnd + "\n";
  EXPECT_EQ(terminal.plainOutput.substr(0, banner.size()), banner);
  EXPECT_NE(terminal.plainOutput.find("/MOUSE ignored--no mouse detected"), std::string::npos);
}

TEST_F(RunTest, NotATerminalWritesTheTextUnchanged) {
  system.console = false;
  system.args = {"/MOUSE"};  // its warning must not land in the text
  EXPECT_EQ(run(), 0);
  // Equality with the image's text also proves that neither the banner nor a warning was mixed in.
  EXPECT_EQ(system.out, image.text);
  EXPECT_NE(system.err.find("/MOUSE ignored"), std::string::npos);
  EXPECT_EQ(terminal.presents, 0);
}

TEST_F(RunTest, UsageScreenGoesToStandardOutputWhenRedirected) {
  system.console = false;
  system.args = {"/?"};
  EXPECT_EQ(run(), 255);
  EXPECT_NE(terminal.plainOutput.find("/? or /HELP gives you this syntactical help"), std::string::npos);
  EXPECT_EQ(system.out.find("line 1"), std::string::npos);
}

TEST_F(RunTest, DamagedProgramIsRefusedInOneLine) {
  image.offsets[5] = image.offsets[4];  // offsets that do not increase
  EXPECT_EQ(run(), 1);
  // The length covers "dolv: ", the path and 2 more for the ": " after it, so the comparison stops
  // before the cause, which is checked by word below.
  EXPECT_EQ(system.err.substr(0, std::string("dolv: ").size() + std::string(kProgram).size() + 2),
            std::string("dolv: ") + kProgram + ": ");
  EXPECT_NE(system.err.find("damaged"), std::string::npos);
  EXPECT_EQ(std::count(system.err.begin(), system.err.end(), '\n'), 1);
  EXPECT_FALSE(terminal.isFullScreen());
  EXPECT_EQ(terminal.presents, 0);
}

TEST_F(RunTest, UnusableTerminalGetsTheTextInVisibleForm) {
  image = testing::withLines({"plain", "\x1b]52;c;SGVsbG8K\x07\x1b]0;PWNED\x07\x1b[?1049l", "tab\there"});
  terminal.enterFailure = "the terminal type 'dumb' cannot show a full screen";
  EXPECT_EQ(run(), 0);
  // A control byte shows as ^ and the character 0x40 above it: 0x1b gives ^[, 0x07 gives ^G and a
  // tab, 0x09, gives ^I. The CR LF line ends stay as they are.
  EXPECT_EQ(system.out, "plain\r\n^[]52;c;SGVsbG8K^G^[]0;PWNED^G^[[?1049l\r\ntab^Ihere\r\n");
  EXPECT_EQ(system.err,
            "dolv: the terminal type 'dumb' cannot show a full screen; showing the document as plain text\n");

  // Redirected, the same document goes out byte for byte.
  system.out.clear();
  // enterFailure is still set, so this also shows that redirected output does not depend on a
  // usable terminal.
  system.console = false;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(system.out, image.text);
}

TEST_F(RunTest, FailedOutputIsReportedAndAClosedPipeIsNot) {
  system.console = false;
  system.stdoutFailure = "standard output: No space left on device";
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(system.err, "dolv: standard output: No space left on device\n");

  system.err.clear();
  // A reader that closed the pipe counts as a normal end: status 0 and no message, unlike the full
  // device above.
  system.stdoutFailure = std::string(kOutputClosed);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(system.err, "");
}

TEST_F(RunTest, NamesFromOutsideReachStandardErrorVisibly) {
  system.programPath = "/tmp/\x1b]0;PWNED\x07notes";
  image.offsets[5] = image.offsets[4];  // damaged
  // Stored by hand because run() would put the image under kProgram, not under the path set here.
  fs.addFile(system.programPath, image.bytes());
  EXPECT_EQ(runViewer(viewer), 1);
  EXPECT_EQ(system.err.rfind("dolv: /tmp/^[]0;PWNED^Gnotes: ", 0), 0u) << system.err;
}

TEST_F(RunTest, TextFromOptionsIsShownAsGlyphs) {
  // A title set from a CR LF script, with a tab, a form feed and a bell.
  system.environment["DOLV"] = "\"/TITLE=notes\t\f\a\r\"";
  terminal.ext(kScanDown);
  EXPECT_THROW(run(), std::runtime_error);  // the script ends while the viewer waits for a key
  // Eleven characters: "==", the five of "notes" and the four control characters, one cell each.
  EXPECT_EQ(terminal.rowText(25).substr(0, 11), "==notes\t\f\a\r");
  EXPECT_EQ(terminal.rowText(1).substr(0, 20), "== Press F1 for Help");
  EXPECT_EQ(terminal.rowText(2).substr(0, 7), "line 2 ");
  EXPECT_EQ(terminal.beeps, 0);
}

TEST_F(RunTest, WarningsQuoteParametersAsGlyphs) {
  system.environment["DOLV"] = "/x\ry\a";
  terminal.pause(0).key("\x1b");  // at the usage screen's pause
  EXPECT_EQ(run(), 0);
  // The carriage return is written as ^M, while the bell stays a single character in the recorded
  // output and must not sound.
  EXPECT_NE(terminal.plainOutput.find("Unexpected parameter \"/x^My\a\"\n"), std::string::npos) << terminal.plainOutput;
  EXPECT_EQ(terminal.beeps, 0);
}

TEST_F(RunTest, StartLineIsKeptWithinTheDocument) {
  const struct {
    const char* option;
    int top;
  } cases[] = {{"/50", 50}, {"/101", 100}, {"/99999", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    system.args = {c.option};
    terminal.key("\x1b");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(viewer.view.topLine, c.top);
  }
}

TEST_F(RunTest, EscInFiftyRowModeLeavesFiftyRows) {
  terminal.setSize(50, 80);
  system.args = {"/VGA"};
  terminal.key("\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(terminal.lastFrameRows(), 50);
  EXPECT_EQ(viewer.console.rows(), 50);
  // The exit restoration follows the real height: row 50 is blanked and the cursor goes to row 49,
  // as 25 and 24 in the 25-row case.
  EXPECT_EQ(row(50), "");
  EXPECT_EQ(viewer.console.cursorRow(), 49);
}

TEST_F(RunTest, LogoComesFirstAndEscThereLeaves) {
  // The length is given because the leading zero byte would otherwise end the string at once: 2
  // bytes plus the 7 of "Welcome".
  image.logo = std::string("\0\x1fWelcome", 9);
  terminal.pause(0).key("\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(terminal.rowText(1).substr(0, 7), "Welcome");
  EXPECT_EQ(terminal.rowText(2).substr(0, 6), "      ");  // the document was never drawn

  // Two keys for two waits: Enter passes from the logo to the document, Esc then leaves the
  // document.
  terminal.pause(0).key("\r").key("\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(terminal.rowText(2).substr(0, 6), "line 1");
}

TEST_F(RunTest, MouseTerminalGetsTheButtonBar) {
  terminal.mouseButtons = 2;
  terminal.key("\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(terminal.rowText(1).substr(0, 12), "== [F1=Help]");
  EXPECT_FALSE(terminal.pointerVisible);
  EXPECT_TRUE(terminal.mouseReporting);
  // Without the mouse in use the terminal keeps selection and the wheel.
  system.args = {"/-MOUSE"};
  terminal.key("\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(terminal.rowText(1).substr(0, 20), "== Press F1 for Help");
  EXPECT_FALSE(terminal.mouseReporting);
}

}  // namespace
}  // namespace dolv
