#include "ops/copy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/block_writer.h"
#include "document/container.h"
#include "document/image_testing.h"
#include "ops/viewer_testing.h"
#include "platform/keys.h"

namespace dolv {
namespace {

// Spelled out here because the command in ops/copy.cpp is local to that file; a change to the
// arguments there has to be made here as well.
const std::vector<std::string> kSpooler = {"lp", "-s", "-o", "raw"};

class CopyTest : public ::testing::Test {
 protected:
  CopyTest() {
    t.loadLines(numberedLines(10), "\r\n");
    t.fs.addDirectory("/spool");
    t.fs.addDirectory("/docs");
  }

  // Takes the stored bytes from the text's start to the end of the program file, so the expected
  // values come from the file and not from the document's index.
  std::string text() const { return t.fs.files.at(TestViewer::kProgramPath)->substr(TestViewer::kTextStart); }
  // An absent file gives a marker instead of an empty string, so that a file created but left
  // empty is told apart from one that was not made.
  std::string file(const std::string& path) const {
    auto it = t.fs.files.find(path);
    return it == t.fs.files.end() ? "<missing>" : *it->second;
  }
  // With this variable set, openDevice appends to the named file instead of starting the spooler.
  // Tests that print more than once must erase the file in between or expect both outputs.
  void capturePrinter() { t.system.environment["DOLV_LPT1"] = "/spool/lpt1"; }
  // Gives each control string its own visible mark, so an expected value shows which init and
  // which trailer were chosen and where they stand around the lines.
  void setPrinterStrings() {
    Settings& s = t.viewer.settings;
    s.narrowInit = "<N>";
    s.wideInit = "<W>";
    s.fullTrailer = "<F>";
    s.partialTrailer = "<P>";
  }

  // GoogleTest builds a new fixture for each test, so changes to this viewer last for one test
  // only.
  TestViewer t;
};

TEST_F(CopyTest, WritesTheLinesByteForByte) {
  const std::string all = text();                              // "line 1\r\n...line 10\r\n"
  const std::string allButLf = all.substr(0, all.size() - 1);  // the last line keeps only CR
  const struct {
    const char* name;
    int first, last;
    bool print;
    std::string expected;
  } cases[] = {
      {"F to a file", 1, 10, false, allButLf},
      {"M of lines 2 to 3", 2, 3, false, "line 2\r\nline 3\r"},
      {"one line", 5, 5, false, "line 5\r"},
      {"S from line 1 of a 10-line document", 1, 23, false, allButLf},
      {"print F: narrow init and the full trailer", 1, 10, true, "<N>" + allButLf + "<F>"},
      {"print S: the partial trailer, since 23 is not 10", 1, 23, true, "<N>" + allButLf + "<P>"},
      {"print M", 2, 3, true, "<N>line 2\r\nline 3\r<P>"},
      {"print from line 2 to the end", 2, 10, true, "<N>" + allButLf.substr(8) + "<P>"},
  };
  setPrinterStrings();
  capturePrinter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both outputs go before each case: the printer file would otherwise grow from case to case,
    // and a file left by an earlier case could hide a copy that wrote nothing.
    t.fs.files.erase("/out.txt");
    t.fs.files.erase("/spool/lpt1");
    if (c.print) {
      // The init string and the trailer are added because this destination equals the printer port
      // setting; a device name that differs from the setting would get the lines alone.
      writeLines(t.viewer, c.first, c.last, "LPT1:", 'A');
      EXPECT_EQ(file("/spool/lpt1"), c.expected);
    } else {
      writeLines(t.viewer, c.first, c.last, "/out.txt", 'O');
      EXPECT_EQ(file("/out.txt"), c.expected);
    }
    EXPECT_EQ(t.terminal.beeps, 0);
  }
}

// A text kept as written, as dolv-attach makes it (the second form of the
// document block), read as the viewer reads its own program file.
void loadWritten(TestViewer& t, const std::string& text) {
  // Builds a program file in memory: the image, a glyph block, a logo block, then the recorded
  // text. The blocks have to stand in this order for readAttached to find the text.
  const std::string image = testing::mzImage(600);
  const std::string program = image + encodeGlyphBlock({}) + encodeLogoBlock("") +
                              recordProgramTail(text, {}, image.size() + 8);
  t.fs.addFile(TestViewer::kProgramPath, program);
  // Starts from an empty document, so that nothing from the fixture's ten lines or from an earlier
  // text is left in the index that readAttached fills.
  t.viewer.document = Document{};
  auto file = t.fs.openRead(TestViewer::kProgramPath);
  // ASSERT_TRUE returns from this helper only; the calling test goes on, but is already marked as
  // failed.
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(readAttached(std::move(file.value()), t.viewer.document).ok());
}

// Each line goes out with its own line end, the last one too, so that a whole
// copy is the text; a last line without one goes out as it is.
TEST_F(CopyTest, TextKeptAsWrittenGoesOutWithEachLinesOwnLineEnd) {
  // Every text has four lines, which the ranges and the trailer check below rely on. In the text
  // without a final line end the copy stops at the text's end, so its last line goes out as the
  // two bytes "dd".
  const struct {
    const char* name;
    std::vector<std::string> lines;  // each with its line end
  } texts[] = {
      {"CR LF", {"a\r\n", "bb\r\n", "c\r\n", "dd\r\n"}},
      {"LF", {"a\n", "bb\n", "c\n", "dd\n"}},
      {"CR alone", {"a\r", "bb\r", "c\r", "dd\r"}},
      {"mixed", {"a\r\n", "bb\n", "c\r", "dd\r\n"}},
      {"no final line end", {"a\r\n", "bb\n", "c\r", "dd"}},
      {"empty lines", {"\r\n", "\n", "\r", "\r\n"}},
  };
  const struct {
    const char* name;
    int first, last;
  } ranges[] = {{"whole", 1, 4}, {"the first two", 1, 2}, {"the middle", 2, 3}, {"the last", 4, 4},
                {"a screen past the end", 3, 26}};
  setPrinterStrings();
  capturePrinter();
  for (const auto& text : texts) {
    std::string all;
    for (const auto& line : text.lines) all += line;
    loadWritten(t, all);
    for (const auto& range : ranges) {
      SCOPED_TRACE(std::string(text.name) + ", " + range.name);
      std::string expected;
      for (int k = range.first; k <= std::min(range.last, 4); ++k) expected += text.lines[k - 1];
      t.fs.files.erase("/out.txt");
      t.fs.files.erase("/spool/lpt1");
      writeLines(t.viewer, range.first, range.last, "/out.txt", 'O');
      EXPECT_EQ(file("/out.txt"), expected);
      writeLines(t.viewer, range.first, range.last, "LPT1:", 'A');
      EXPECT_EQ(file("/spool/lpt1"), "<N>" + expected + (range.last == 4 && range.first == 1 ? "<F>" : "<P>"));
    }
  }
}

// A text of the first version is copied through the first byte of the last line's line end. With
// LF alone that byte is the whole line end, so nothing is cut off, unlike with CR LF.
TEST_F(CopyTest, OneByteTerminatorEndsTheCopy) {
  t.loadLines({"alpha", "beta", "gamma"}, "\n");
  writeLines(t.viewer, 2, 3, "/out.txt", 'O');
  EXPECT_EQ(file("/out.txt"), "beta\ngamma\n");
}

// The name keeps its letter case in the message and in the file made. Row 25 is pageLines + 5, and
// keepRow holds that number so that the next redraw spares the message.
TEST_F(CopyTest, ReportsTheCountFromTheIndexAndKeepsTheRow) {
  writeLines(t.viewer, 1, 10, "/Out.Txt", 'O');
  EXPECT_EQ(file("/Out.Txt"), text().substr(0, text().size() - 1));
  EXPECT_EQ(t.row(25), "Copying 80 bytes to /Out.Txt");
  EXPECT_EQ(t.viewer.run.keepRow, 25);
}

TEST_F(CopyTest, CopyingRowIsOnTheTerminalBeforeTheWrites) {
  // The printer's first write fails: what the terminal shows then is what
  // it showed while that write was waiting.
  capturePrinter();
  // The failure has to be set before the call, because writeLines opens, writes and reports in one
  // go.
  t.fs.failWrite("/spool/lpt1", "No space left on device");
  writeLines(t.viewer, 1, 10, "LPT1:", 'A');
  // rowText gives what has been sent to the terminal, row what the console holds by now. Without
  // the present() call ahead of the writes, the copying message would be replaced before it was
  // ever sent.
  EXPECT_EQ(t.terminal.rowText(25).substr(0, 27), "Copying 80 bytes to LPT1:  ");
  EXPECT_EQ(t.row(25).substr(0, 13), "Cannot write ");  // presented at the next wait
}

// The index counts "a", LF, "bc" and one byte of a line end, 5 in all, but the file holds only 4.
// The copy ends there without a failure, and the row still gives the 5 from the index.
TEST_F(CopyTest, StopsAtTheEndOfTheProgramFile) {
  t.loadText("a\nbc", "\n");  // the index places line 2's terminator past the end
  writeLines(t.viewer, 1, 2, "/out.txt", 'O');
  EXPECT_EQ(file("/out.txt"), "a\nbc");
  EXPECT_EQ(t.row(25), "Copying 5 bytes to /out.txt");
}

TEST_F(CopyTest, WideInitOnlyAboveEightyColumns) {
  setPrinterStrings();
  capturePrinter();
  for (int longest : {79, 80, 81, 200}) {
    SCOPED_TRACE(longest);
    t.loadLines({"short", std::string(longest, 'w')}, "\n");
    t.fs.files.erase("/spool/lpt1");
    writeLines(t.viewer, 1, 1, "LPT1:", 'A');
    EXPECT_EQ(file("/spool/lpt1"), std::string(longest > 80 ? "<W>" : "<N>") + "short\n<P>");
  }
}

// The same file is written twice on purpose: the append keeps the old contents in front, then the
// overwrite drops both them and the appended line.
TEST_F(CopyTest, AppendsOrReplaces) {
  t.fs.addFile("/out.txt", "OLD\n");
  writeLines(t.viewer, 1, 1, "/out.txt", 'A');
  EXPECT_EQ(file("/out.txt"), "OLD\nline 1\r");
  writeLines(t.viewer, 2, 2, "/out.txt", 'O');
  EXPECT_EQ(file("/out.txt"), "line 2\r");
}

// The port setting is changed along with the destination, since the two must be equal for the
// trailer to be added. The "lpt3:" case shows that a device is looked up without regard to letter
// case but is shown as it was given. With the default strings nothing goes before the text and a
// form feed follows it.
TEST_F(CopyTest, PrintsThroughTheSpoolerWithDefaultStrings) {
  for (const char* port : {"LPT1:", "PRN:", "lpt3:"}) {
    SCOPED_TRACE(port);
    t.system.spoolJobs.clear();
    t.viewer.settings.printerPort = port;
    writeLines(t.viewer, 1, 10, port, 'A');
    ASSERT_EQ(t.system.spoolJobs.size(), 1u);
    EXPECT_EQ(t.system.spoolJobs[0].argv, kSpooler);
    EXPECT_EQ(t.system.spoolJobs[0].bytes, text().substr(0, text().size() - 1) + "\x0c");
    EXPECT_EQ(t.row(25), "Copying 80 bytes to " + std::string(port));
  }
}

TEST_F(CopyTest, PrinterOverrideIsAppendedTo) {
  // Without the override this print would go to the spooler; with it, the earlier contents stay in
  // front and no job is started.
  capturePrinter();
  t.fs.addFile("/spool/lpt1", "earlier job|");
  writeLines(t.viewer, 3, 3, "LPT1:", 'A');
  EXPECT_EQ(file("/spool/lpt1"), "earlier job|line 3\r\x0c");
  EXPECT_TRUE(t.system.spoolJobs.empty());
}

TEST_F(CopyTest, FailuresLeaveTheTargetAsItWasAndSayWhy) {
  // Each case prepares its own viewer through a plain function pointer, so the lambdas can capture
  // nothing and must use their parameter. The messages cover both forms of cannotWrite: a reason
  // that already begins with the file name does not get it twice, and a device name's own colon
  // serves as the separator, as in "LPT1: lp: Error".
  const struct {
    const char* name;
    std::string destination;
    char mode;
    void (*setUp)(TestViewer&);
    std::string message;
  } cases[] = {
      {"disk full during an overwrite", "/out.txt", 'O',
       [](TestViewer& t) { t.fs.failWrite("/out.txt", "No space left on device", 10); },
       "Cannot write /out.txt: No space left on device"},
      {"disk full during an append", "/out.txt", 'A',
       [](TestViewer& t) { t.fs.failWrite("/out.txt", "File too large", 3); }, "Cannot write /out.txt: File too large"},
      {"new file whose name was taken meanwhile", "/new.txt", 'O',
       [](TestViewer& t) { t.fs.failCommit("/new.txt", "File exists"); }, "Cannot write /new.txt: File exists"},
      {"new file failing to sync", "/new.txt", 'O',
       [](TestViewer& t) { t.fs.failCommit("/new.txt", "Input/output error"); },
       "Cannot write /new.txt: Input/output error"},
      {"no permission", "/out.txt", 'O', [](TestViewer& t) { t.fs.failOpen("/out.txt", "Permission denied"); },
       "Cannot write /out.txt: Permission denied"},
      {"a directory", "/docs", 'O', [](TestViewer&) {}, "Cannot write /docs: Is a directory"},
      {"wildcards", "/out?.txt", 'O', [](TestViewer&) {}, "Cannot write /out?.txt: the name holds wildcards"},
      {"spooler failing", "LPT1:", 'A',
       [](TestViewer& t) { t.system.spoolerFailure = "lp: Error - No default destination."; },
       "Cannot write LPT1: lp: Error - No default destination."},
      {"printer override missing", "LPT2:", 'A',
       [](TestViewer& t) { t.system.environment["DOLV_LPT2"] = "/nowhere/lp"; },
       "Cannot write LPT2: /nowhere/lp: No such file or directory"},
      {"printer override failing", "LPT1:", 'A',
       [](TestViewer& t) {
         // The override path stays in the reason behind the device name, so the user sees both the
         // printer asked for and the path that failed.
         t.system.environment["DOLV_LPT1"] = "/dev/usb/lp0";
         t.fs.failWrite("/dev/usb/lp0", "Input/output error");
       },
       "Cannot write LPT1: /dev/usb/lp0: Input/output error"},
      {"not a printer", "COM1:", 'A', [](TestViewer&) {},
       "Cannot write COM1: not a printer (use LPT1: to LPT3: or PRN:)"},
      {"program file unreadable at once", "/out.txt", 'O',
       [](TestViewer& t) { t.fs.failRead(TestViewer::kProgramPath, "Input/output error"); },
       "Cannot write /out.txt: " + std::string(TestViewer::kProgramPath) + ": Input/output error"},
      {"program file unreadable midway, appending", "/out.txt", 'A',
       [](TestViewer& t) {
         t.fs.failRead(TestViewer::kProgramPath, "Input/output error", TestViewer::kTextStart + 30);
       },
       "Cannot write /out.txt: " + std::string(TestViewer::kProgramPath) + ": Input/output error"},
      {"program file cut short while it is copied", "/out.txt", 'O',
       [](TestViewer& t) { t.fs.failRead(TestViewer::kProgramPath, "", TestViewer::kTextStart + 30); },
       "Cannot write /out.txt: " + std::string(TestViewer::kProgramPath) + ": the file ended early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new viewer for each case, because injected failures, beeps and the kept row would
    // otherwise carry over to the next one.
    TestViewer v;
    v.loadLines(numberedLines(10), "\r\n");
    v.fs.addDirectory("/docs");
    v.fs.addFile("/out.txt", "KEEP ME");
    c.setUp(v);
    writeLines(v.viewer, 1, 10, c.destination, c.mode);
    // Holds for appends as well as overwrites: the output is dropped without a commit, so bytes
    // written before the failure do not show up in the file.
    EXPECT_EQ(*v.fs.files.at("/out.txt"), "KEEP ME");
    EXPECT_FALSE(v.fs.files.count("/new.txt"));
    EXPECT_TRUE(v.fs.devices.empty());
    EXPECT_TRUE(v.system.spoolJobs.empty());
    // Exactly one beep: once a step has failed and been reported, writeRange returns without
    // trying the trailer or the commit, which could report a second time.
    EXPECT_EQ(v.terminal.beeps, 1);
    EXPECT_EQ(v.row(25), c.message);
    EXPECT_EQ(v.viewer.run.keepRow, 25);
  }
}

TEST_F(CopyTest, LongFailureLineIsCutToTheRowKeepingItsCause) {
  // The whole message would be far wider than 80 columns, and the control characters stand in the
  // part that gets cut. The row keeps 58 characters from the front and the last 22, "...:
  // Permission denied", so the cause can still be read.
  t.fs.failOpen("/out.txt", std::string(100, 'r') + "\x0c\n: Permission denied");
  writeLines(t.viewer, 1, 10, "/out.txt", 'O');
  std::string row = t.row(25);
  EXPECT_EQ(row.size(), 80u);
  EXPECT_EQ(row.substr(0, 28), "Cannot write /out.txt: rrrrr");
  EXPECT_EQ(row.substr(80 - 22), "...: Permission denied");
  EXPECT_EQ(t.row(24), "") << "nothing ran onto another row";
}

// The status row's characters, a wide one's right half left out and each
// with its marks, without the blanks at the end.
std::u32string rowCharacters(const TestViewer& v, int row) {
  std::u32string text;
  for (int c = 1; c <= kScreenColumns; ++c) {
    const Cell cell = v.viewer.console.readCell(row, c);
    // Width 0 marks the right half of a wide character; taking it too would add a character that
    // is not in the name.
    if (cell.width == 0) continue;
    text += cell.character;
    for (char32_t mark : cell.marks)
      if (mark) text += mark;
  }
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return text.substr(0, text.find_last_not_of(U' ') + 1);
}

// A host name is in the locale's encoding: where the terminal shows
// Unicode (a UTF-8 locale) its characters are shown, wide and combining
// ones included; bytes that are no character there are shown in their
// visible form, never sent raw. Elsewhere each byte shows as its glyph.
TEST_F(CopyTest, HostNamesShowAsTheirCharacters) {
  // In the C1 case the literal is split after \x9B because a hex escape takes in every hex digit
  // that follows, and the 1 would become part of it. In the last case the two bytes of the
  // accented letter show as two separate glyphs.
  const struct {
    const char* name;
    bool utf8;
    std::string path;
    std::u32string shown;
  } cases[] = {
      {"accented", true, "/docs/caf\xC3\xA9.txt", U"/docs/caf\u00E9.txt"},
      {"wide", true, "/docs/\xE6\x97\xA5\xE8\xA8\x98.txt", U"/docs/\u65E5\u8A18.txt"},
      {"combining", true, "/docs/cafe\xCC\x81.txt", U"/docs/cafe\u0301.txt"},
      {"not UTF-8", true, "/docs/caf\xE9.txt", U"/docs/caf<E9>.txt"},
      {"a C1 control", true, "/docs/a\xC2\x9B" "1m.txt", U"/docs/a<U+009B>1m.txt"},
      {"not a UTF-8 terminal", false, "/docs/caf\xC3\xA9.txt", U"/docs/caf\u251C\u2310.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestViewer v;
    v.terminal.utf8 = c.utf8;
    v.loadLines(numberedLines(2), "\n");
    v.fs.addDirectory("/docs");
    writeLines(v.viewer, 1, 2, c.path, 'O');
    EXPECT_EQ(rowCharacters(v, 25), U"Copying 14 bytes to " + c.shown);
    // The file is looked up by the raw bytes of the path, so the visible form used on the row must
    // not find its way into the name that is written.
    EXPECT_EQ(*v.fs.files.at(c.path), "line 1\nline 2\n");
  }
  // A wide character takes two columns.
  TestViewer v;
  // With a one-digit count, "Copying N bytes to /docs/" fills 19 + 6 = 25 columns. The wide
  // character therefore starts in column 26, its right half is column 27, and the x follows in
  // column 28.
  v.terminal.utf8 = true;
  v.fs.addDirectory("/docs");
  writeLines(v.viewer, 1, 1, "/docs/\xE6\x97\xA5x", 'O');
  EXPECT_EQ(v.viewer.console.readCell(25, 26).character, U'\u65E5');
  EXPECT_EQ(v.viewer.console.readCell(25, 27).width, 0);
  EXPECT_EQ(v.viewer.console.readCell(25, 28).character, U'x');
}

// A failure about a long name in any script keeps its cause on the row:
// the middle goes, by whole characters and columns.
TEST_F(CopyTest, LongHostNameFailureKeepsItsCause) {
  std::string name = "/docs/";
  // Uncut, the message would need 19 + 100 + 19 = 138 columns. Cut, it takes 19 for the start, 38
  // for nineteen wide characters and 22 for the dots and the cause, 79 of the 80; one more wide
  // character would make 81.
  for (int i = 0; i < 50; ++i) name += "\xE6\x97\xA5";  // 100 columns
  t.terminal.utf8 = true;
  t.fs.failOpen(name, "Permission denied");
  writeLines(t.viewer, 1, 10, name, 'O');
  EXPECT_EQ(t.terminal.beeps, 1);
  // 19 + 2 x 19 + 25 columns: a 20th wide character would not fit whole.
  EXPECT_EQ(rowCharacters(t, 25),
            U"Cannot write /docs/" + std::u32string(19, U'\u65E5') + U"...: Permission denied");
}

// Three ejects in a row: to the spooler, to a file that already has contents, and to a spooler
// that fails.
TEST_F(CopyTest, EjectPageSendsFormFeedAndLineEnd) {
  ejectPage(t.viewer);
  ASSERT_EQ(t.system.spoolJobs.size(), 1u);
  EXPECT_EQ(t.system.spoolJobs[0].argv, kSpooler);
  EXPECT_EQ(t.system.spoolJobs[0].bytes, "\x0c\r\n");

  capturePrinter();
  t.fs.addFile("/spool/lpt1", "old contents");
  ejectPage(t.viewer);
  EXPECT_EQ(file("/spool/lpt1"), "old contents\x0c\r\n") << "a file is appended to, never emptied";
  EXPECT_EQ(t.terminal.beeps, 0);

  // The override has to go first, or the eject would be appended to the file and the failing
  // spooler would not be reached.
  t.system.environment.clear();
  t.system.spoolerFailure = "lp: not found";
  ejectPage(t.viewer);
  EXPECT_EQ(t.terminal.beeps, 1);
  EXPECT_EQ(t.row(25), "Cannot write LPT1: lp: not found");
  // reportFailure is called here without keeping the row; a row number left set would instead
  // spare the line at some later redraw.
  EXPECT_EQ(t.viewer.run.keepRow, 0) << "no redraw follows an eject";
}

TEST_F(CopyTest, PortFromOptionsIsShownAsGlyphs) {
  // A /PORT= from a CR LF script: the message is one row of glyphs.
  t.viewer.settings.printerPort = "LPT1\t:\r";
  // The setting ends in CR and not in a colon, so it is handled as a file name and not as a
  // device. The tab and the CR must each take one cell of the row and not move the cursor.
  writeLines(t.viewer, 1, 10, t.viewer.settings.printerPort, 'A');
  EXPECT_EQ(t.row(25).substr(0, 20), "Cannot write LPT1\t:\r");
  EXPECT_EQ(t.row(24), "");
  EXPECT_EQ(t.terminal.beeps, 1);
}

TEST_F(CopyTest, PrinterPortNamingAFile) {
  setPrinterStrings();
  // The name does not end in a colon, so portPath resolves it like a typed file name, here to the
  // existing /printer.out, and the file is opened for appending whatever mode is asked for.
  t.viewer.settings.printerPort = "C:\\PRINTER.OUT";
  t.fs.addFile("/printer.out", "old|");
  writeLines(t.viewer, 2, 2, t.viewer.settings.printerPort, 'A');
  EXPECT_EQ(file("/printer.out"), "old|<N>line 2\r<P>");
  ejectPage(t.viewer);
  EXPECT_EQ(file("/printer.out"), "old|<N>line 2\r<P>\x0c\r\n") << "an eject appends to it too";
  EXPECT_TRUE(t.system.spoolJobs.empty());
}

// The dialog, driven by keys.
class CopyDialogTest : public CopyTest {
 protected:
  std::string allButLf() const { return text().substr(0, text().size() - 1); }
};

TEST_F(CopyDialogTest, PrintAsksForTheRangeOnly) {
  capturePrinter();
  // The first three keys are refused with a beep each and the question stays; only the f ends it.
  // M is refused because no lines are marked.
  t.terminal.text("x").ext(kScanF1).text("m").text("f");
  copyDialog(t.viewer, "PRINT");
  EXPECT_EQ(t.terminal.beeps, 3) << "x, F1 and M without marks";
  EXPECT_EQ(t.row(2), "PRINT <F>ile or <S>creen (F, S, or Esc)?");
  EXPECT_EQ(t.row(3), "");
  EXPECT_EQ(file("/spool/lpt1"), allButLf() + "\x0c");
}

TEST_F(CopyDialogTest, PrintMarkedLines) {
  capturePrinter();
  // A top mark above 0 is what makes the dialog offer M; the two numbers are the first and the
  // last marked line, both included.
  t.viewer.marks = {4, 5};
  t.terminal.text("M");
  copyDialog(t.viewer, "PRINT");
  EXPECT_EQ(t.row(2), "PRINT <F>ile, <M>arked text, or <S>creen (F, M, S, or Esc)?");
  EXPECT_EQ(file("/spool/lpt1"), "line 4\r\nline 5\r\x0c");
}

TEST_F(CopyDialogTest, EscAtThePrintQuestionEndsAtOnce) {
  capturePrinter();
  t.terminal.key("\x1b");
  copyDialog(t.viewer, "PRINT");
  // Choosing no range returns before the destination is opened, so not even an empty file or print
  // job is made.
  EXPECT_EQ(file("/spool/lpt1"), "<missing>");
  EXPECT_TRUE(t.system.spoolJobs.empty());
  EXPECT_EQ(t.row(3), "");
  EXPECT_TRUE(t.terminal.scriptEmpty());
}

TEST_F(CopyDialogTest, EscAtTheCopyQuestionStillAsksForTheName) {
  t.fs.addFile("/out.txt", "KEEP");
  // For a copy, Esc is only remembered as the choice; the name and the append question still come,
  // and so need keys in the script. The dialog ends when it turns to the range, before anything is
  // opened.
  t.terminal.key("\x1b").text("out.txt").key("\r").text("a");
  copyDialog(t.viewer, "COPY");
  EXPECT_EQ(t.row(3), "Enter file name to write to? out.txt");
  EXPECT_EQ(t.row(4), "File already exists (A=append, O=overwrite, Esc=stop)?");
  EXPECT_EQ(file("/out.txt"), "KEEP");
  EXPECT_EQ(t.terminal.beeps, 0);
}

TEST_F(CopyDialogTest, CopyToANewFile) {
  // No key follows the name, because a name that does not exist yet brings no question and is
  // written in overwrite mode.
  t.terminal.text("f").text("out.txt").key("\r");
  copyDialog(t.viewer, "COPY");
  EXPECT_EQ(t.row(2), "COPY <F>ile or <S>creen (F, S, or Esc)?");
  EXPECT_EQ(file("/out.txt"), allButLf());
  EXPECT_EQ(t.row(25), "Copying 80 bytes to /out.txt");
}

TEST_F(CopyDialogTest, CopyScreenLines) {
  t.loadLines(numberedLines(50), "\n");
  // The screen copy takes 23 lines from the top line, so 5 to 5 + 23 - 1 = 27. Fifty lines keep
  // that range clear of the document's end.
  t.viewer.view.topLine = 5;
  t.terminal.text("s").text("out.txt").key("\r");
  copyDialog(t.viewer, "COPY");
  std::string expected;
  for (int i = 5; i <= 27; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(file("/out.txt"), expected);
}

TEST_F(CopyDialogTest, ExistingFileAppendOverwriteOrStop) {
  const struct {
    const char* name;
    const char* answer;
    std::string expected;
  } cases[] = {
      {"A appends", "xA", "OLD|line 1\r\nline 2\r"},
      {"o overwrites", "o", "line 1\r\nline 2\r"},
      {"Esc stops", "\x1b", "OLD|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.fs.addFile("/out.txt", "OLD|");
    t.viewer.marks = {1, 2};
    // The viewer is shared by the cases, so the count is compared with its value before the call.
    int beeps = t.terminal.beeps;
    t.terminal.text("m").text("out.txt").key("\r").text(c.answer);
    copyDialog(t.viewer, "COPY");
    EXPECT_EQ(file("/out.txt"), c.expected);
    EXPECT_EQ(t.terminal.beeps, beeps) << "the question does not beep";
    EXPECT_TRUE(t.terminal.scriptEmpty());
  }
}

TEST_F(CopyDialogTest, EmptyNameOrEscWritesNothing) {
  for (const char* name : {"", "\x1b"}) {
    SCOPED_TRACE(name);
    t.terminal.text("f");
    // Esc ends the name prompt by itself, while an empty name needs Enter.
    if (*name) {
      t.terminal.key(name);
    } else {
      t.terminal.key("\r");
    }
    copyDialog(t.viewer, "COPY");
    EXPECT_EQ(t.fs.files.size(), 1u) << "only the program file";
  }
}

TEST_F(CopyDialogTest, InvalidNameWaitsFiveSecondsAndWritesNothing) {
  // The test clock moves on while the dialog waits, so the 50 handed to waitForKey can be measured
  // as five seconds without the test taking that long.
  double start = t.system.clock;
  t.terminal.text("f").text("Q:OUT.TXT").key("\r");
  copyDialog(t.viewer, "COPY");
  EXPECT_EQ(t.row(4), "Invalid file name; try Alt-C again with new name");
  EXPECT_EQ(t.terminal.beeps, 1);
  EXPECT_NEAR(t.system.clock - start, 5.0, 0.01);
  EXPECT_EQ(t.fs.files.size(), 1u);
}

// The path written is the path checked: each directory as typed, else its
// only match in another letter case; the question looks at that very file.
TEST_F(CopyDialogTest, WritesWhereTheNameWasTyped) {
  // Here `asked` and `written` go together: a name refused as invalid has "" and no question, a
  // new file has a path and no question, and an existing one has both.
  const struct {
    const char* name;
    const char* typed;
    bool asked;           // "File already exists"
    const char* written;  // the file that gets the copy; "" for none
  } cases[] = {
      {"a new long directory beside one of the same 8.3 form", "c1/longdirectoryB/out.txt", false, ""},
      {"an existing one beside it", "c1/longdirectoryC/x.txt", true, "/docs/c1/longdirectoryC/x.txt"},
      {"the directory of exactly that name", "sub/out.txt", false, "/docs/sub/out.txt"},
      {"its neighbour in another case", "Sub/out.txt", true, "/docs/Sub/out.txt"},
      {"two matches in another case and no exact one", "SUB/out.txt", false, ""},
      {"the only match in another case", "C1/LONGDIRECTORYA/Out.Txt", true, "/docs/c1/longdirectoryA/out.txt"},
      {"a new file keeps the typed name", "New File.Txt", false, "/docs/New File.Txt"},
      {"a file that cannot be read is asked about", "locked.txt", true, "/docs/locked.txt"},
      {"a directory's 8.3 form stands for no other", "c1/longdire/out.txt", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestViewer v;
    v.loadLines(numberedLines(2), "\n");
    // The typed names are relative, so they resolve below this directory.
    v.fs.cwd = "/docs";
    const std::vector<std::string> old = {"/docs/c1/longdirectoryA/out.txt", "/docs/c1/longdirectoryC/x.txt",
                                          "/docs/Sub/out.txt", "/docs/locked.txt"};
    for (const auto& f : old) v.fs.addFile(f, "OLD");
    // Now sub and Sub both exist: each is found by its exact name, while SUB matches neither
    // exactly and is refused rather than settled by a guess.
    v.fs.addDirectory("/docs/sub");
    v.fs.makeWriteOnly("/docs/locked.txt");
    // Counted after the set-up, so that a refused name can be shown to have added no file.
    const std::size_t files = v.fs.files.size();
    // The final o answers the question where one comes. Where none comes it is not needed, so this
    // test does not check that the script was used up.
    v.terminal.text("f").text(c.typed).key("\r").text("o");
    copyDialog(v.viewer, "COPY");
    EXPECT_EQ(v.row(4), c.asked      ? "File already exists (A=append, O=overwrite, Esc=stop)?"
                        : *c.written ? ""
                                     : "Invalid file name; try Alt-C again with new name");
    for (const auto& f : old) {
      if (f == c.written) continue;
      EXPECT_EQ(*v.fs.files.at(f), "OLD") << f;
    }
    if (*c.written) {
      EXPECT_EQ(*v.fs.files.at(c.written), "line 1\nline 2\n");
      EXPECT_EQ(v.row(25), std::string("Copying 14 bytes to ") + c.written);
    } else {
      EXPECT_EQ(v.fs.files.size(), files);
    }
  }
}

TEST_F(CopyDialogTest, FailedCopyKeepsTheOldFileAndTheViewerGoesOn) {
  t.fs.addFile("/out.txt", "OLD");
  // The reason is an ordinary write failure, not that of a file changed since the question, so the
  // dialog reports it once and does not ask again.
  t.fs.failWrite("/out.txt", "No space left on device", 5);
  t.terminal.text("f").text("out.txt").key("\r").text("o");
  copyDialog(t.viewer, "COPY");
  EXPECT_EQ(file("/out.txt"), "OLD");
  EXPECT_EQ(t.row(25), "Cannot write /out.txt: No space left on device");
  EXPECT_EQ(t.terminal.beeps, 1);
}

// A name typed in a UTF-8 terminal reaches the file system as typed: each
// character typed comes as one key of its UTF-8 bytes (as the key decoder
// hands it over), and the file gets the name in UTF-8; the messages name it
// so; the question about it and a letter case typed otherwise (A to Z only)
// find that same file.
TEST_F(CopyDialogTest, NameTypedInUtf8IsWrittenAsTyped) {
  const std::string name = "/caf\xC3\xA9 \xE6\x97\xA5\xE8\xA8\x98.txt";  // café 日記.txt
  const std::u32string shown = U"/caf\u00E9 \u65E5\u8A18.txt";
  t.terminal.utf8 = true;
  // The leading slash is left out of the typed name; the messages show it because they name the
  // resolved path.
  t.terminal.text("f" + name.substr(1) + "\r");
  copyDialog(t.viewer, "COPY");
  EXPECT_EQ(file(name), allButLf());
  EXPECT_EQ(rowCharacters(t, 3), U"Enter file name to write to? " + shown.substr(1));
  EXPECT_EQ(rowCharacters(t, 25), U"Copying 80 bytes to " + shown);

  // Only the ASCII letters are typed in the other case; the accented letter keeps its bytes, since
  // matching does not fold it. The a after Enter answers the question.
  t.terminal.text("fCAF\xC3\xA9 \xE6\x97\xA5\xE8\xA8\x98.TXT\ra");
  copyDialog(t.viewer, "COPY");
  EXPECT_TRUE(t.terminal.scriptEmpty());
  EXPECT_EQ(t.row(4), "File already exists (A=append, O=overwrite, Esc=stop)?");
  // Two copies in one file prove that the second name led to the first file; a separate file would
  // hold just one.
  EXPECT_EQ(file(name), allButLf() + allButLf());
  EXPECT_EQ(t.fs.files.size(), 2u);  // the program and the copy
}

}  // namespace
}  // namespace dolv
