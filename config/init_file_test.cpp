/*
 * Follows the option string from its sources to the joined text, then the choice and reading of
 * the init file, then the search for it directory by directory. The tests set arguments,
 * environment and fake files on a SetupFixture and compare the resulting text, console lines or
 * path. Expected texts are exact to the blank, so a missing or doubled separator fails too. In the
 * fixture the current directory is /DOCS and the program lies in /opt/dolv/bin, so files put there
 * are found in that order, ahead of PATH.
 */
#include "config/init_file.h"

#include <gtest/gtest.h>

#include "config/setup_testing.h"

namespace dolv {
namespace {

// Equals the stored default options of a fresh SetupFixture. The joined text begins with them and
// one blank, which defaultLength counts too.
const std::string kDefaults = "/-MONO /PLPT1: /DOS . ***";

using Lines = std::vector<std::string>;

TEST(CombinedOptionString, JoinsTheSourcesInOrder) {
  SetupFixture b;
  b.args({"/COLOR"});
  CombinedOptions combined = buildCombinedOptionString(b.context);
  EXPECT_EQ(combined.text, kDefaults + " /COLOR");
  EXPECT_EQ(combined.defaultLength, kDefaults.size() + 1);
  EXPECT_TRUE(b.terminal.plainOutput.empty()) << "a missing DOLV.INI is skipped in silence";
  b.args({"/IDOLV.INI"});
  buildCombinedOptionString(b.context);
  EXPECT_TRUE(b.terminal.plainOutput.empty()) << "so is a missing /IDOLV.INI";
  b.args({"/COLOR"});

  b.system.environment["DOLV"] = "  /MONO";
  b.fs.addFile("/DOCS/DOLV.INI", "/TITLE=Init\n");
  // Two blanks stand before /MONO because optionLines ends each line with one and the joining adds
  // another. The leading blanks of the environment value are dropped first.
  EXPECT_EQ(buildCombinedOptionString(b.context).text, kDefaults + " /TITLE=Init  /MONO /COLOR");

  SetupFixture empty;
  // Stored defaults of blanks only shrink to nothing, so the text starts directly with the command
  // line.
  empty.markers.defaultOptions = std::string(25, ' ');
  empty.args({"x"});
  EXPECT_EQ(buildCombinedOptionString(empty.context).text, "x");
}

TEST(CombinedOptionString, HelpShortcutStopsEverythingElse) {
  for (const Lines& args : {Lines{"/?"}, Lines{"/Q", "/help"}, Lines{"x", "/HELP"}}) {
    SCOPED_TRACE(args.back());
    SetupFixture b;
    b.args(args);
    b.system.environment["DOLV"] = "/MONO";
    b.fs.addFile("/DOCS/DOLV.INI", "/DOS\n");
    CombinedOptions combined = buildCombinedOptionString(b.context);
    EXPECT_EQ(combined.text, "/?");
    EXPECT_EQ(combined.defaultLength, 0u);
    EXPECT_TRUE(b.terminal.plainOutput.empty());
  }
  // Only the slash forms on the command line or in the stored options count.
  for (const Lines& args : {Lines{"-?"}, Lines{"/?x"}}) {
    SetupFixture b;
    b.args(args);
    // The help check looks for the word between blanks, which /?x is not, and a leading "-"
    // becomes "/" only later, when the options are applied.
    EXPECT_EQ(buildCombinedOptionString(b.context).text, kDefaults + " " + args[0]);
  }
  SetupFixture environment;
  // The environment value joins the scan after the help check, so it stays an ordinary option
  // here. Its closing blank remains because the command line is empty.
  environment.system.environment["DOLV"] = "/?";
  EXPECT_EQ(buildCombinedOptionString(environment.context).text, kDefaults + " /? ");
}

TEST(CombinedOptionString, CommandTailPutsBackQuotes) {
  SetupFixture b;
  // The second argument holds a blank and an apostrophe and gets double quotes, the third holds
  // double quotes and gets single ones, and the last holds no blank and stays bare.
  b.args({"/TITLE=Two Words", "it's here", "say \"hi\" there", "/DOS"});
  CommandTail tail = commandTail(b.system);
  EXPECT_EQ(tail.typed, "\"/TITLE=Two Words\" \"it's here\" 'say \"hi\" there' /DOS");
  EXPECT_EQ(chooseCommandLine(tail), tail.typed);

  // A carriage return ends the normalised form, which then differs: it is used.
  b.args({"/title=a\rb", "c"});
  tail = commandTail(b.system);
  EXPECT_EQ(tail.normalised, "/TITLE=A");
  EXPECT_EQ(chooseCommandLine(tail), "/TITLE=A");

  b.args({});
  EXPECT_EQ(chooseCommandLine(commandTail(b.system)), "");
}

// One row of the table below. An empty environment or zq counts as not set, and a filled initPart
// ends in the blank that optionLines puts after each line.
struct InitCase {
  const char* name;
  Lines args;
  const char* environment;  // DOLV
  const char* zq;
  bool console;
  const char* initPart;  // what the init file contributed
  Lines messages;
};

// The rows share one set of files, and each file holds an option of its own, so the text tells
// which file was read. The messages are compared whole, in order and number; an empty list means
// nothing may be printed.
TEST(InitFile, ChoosesFindsAndReportsTheInitFile) {
  const InitCase cases[] = {
      {"current directory before the program's", {}, "", "", true, "/FROM-CWD ", {"Reading /DOCS/DOLV.INI..."}},
      {"/Q silences the messages", {"/Q"}, "", "", true, "/FROM-CWD ", {}},
      {"/Q in the environment counts", {}, "/q", "", true, "/FROM-CWD ", {}},
      {"redirected output gets no messages", {}, "", "", false, "/FROM-CWD ", {}},
      {"/-I skips it", {"/-I"}, "", "", true, "", {}},
      {"/INUL: skips it", {"/INUL:"}, "", "", true, "", {}},
      {"/inull in lower case", {"/inull"}, "", "", true, "", {}},
      {"a /I name overrides /-I", {"/-I", "/IMY.INI"}, "", "", true, "/FROM-MY ", {"Reading /DOCS/my.ini..."}},
      {"also after it", {"/IMY.INI", "/-I"}, "", "", true, "/FROM-MY ", {"Reading /DOCS/my.ini..."}},
      {"the last /I wins", {"/IMY.INI", "/INUL:"}, "", "", true, "", {}},
      {"a /I in the environment", {}, "/IMY.INI", "", true, "/FROM-MY ", {"Reading /DOCS/my.ini..."}},
      {"found along PATH", {"/ISHARED.INI"}, "", "", true, "/FROM-PATH ",
       {"Reading /usr/share/dolv/SHARED.INI..."}},
      {"found in the program's directory in lower case", {"/IPROG.INI"}, "", "", true, "/FROM-PROG ",
       {"Reading /opt/dolv/bin/prog.ini..."}},
      {"a value with a dot is not a name", {"/INITT=&H1B.x"}, "", "", true, "/FROM-CWD ",
       {"Reading /DOCS/DOLV.INI..."}},
      {"ZQ names the file", {}, "", "MY.INI", true, "/FROM-MY ", {"Reading /DOCS/my.ini..."}},
      {"a /I name goes before ZQ", {"/ISHARED.INI"}, "", "MY.INI", true, "/FROM-PATH ",
       {"Reading /usr/share/dolv/SHARED.INI..."}},
      {"a missing bare name", {"/IOTHER.INI"}, "", "", true, "", {"Init file OTHER.INI could not be found.  Skipping."}},
      {"a missing name from ZQ", {}, "", "gone.ini", true, "", {"Init file gone.ini could not be found.  Skipping."}},
      {"a missing name with a drive, as the host path looked at", {"/Ic:\\cfg\\my.ini"}, "", "", true, "",
       {"Init file /cfg/my.ini could not be found.  Skipping."}},
      {"... and silenced by /Q", {"/Ic:\\cfg\\my.ini", "/Q"}, "", "", true, "", {}},
      {"an invalid name, as typed", {"/Ia+b:\\x.ini"}, "", "", true, "",
       {"Init file a+b:\\x.ini could not be found.  Skipping."}},
      {"a path with a directory", {"/I/etc/dolv/Site.ini"}, "", "", true, "/FROM-SITE ",
       {"Reading /etc/dolv/Site.ini..."}},
      // A /I starts a word; the "/" of a path or a value starts nothing.
      {"a Unix path after /I", {"/I/inits/my.ini"}, "", "", true, "/FROM-INITS ", {"Reading /inits/my.ini..."}},
      {"a path with a blank, quoted again", {"/I/my dir/x.ini"}, "", "", true, "/FROM-MY-DIR ",
       {"Reading /my dir/x.ini..."}},
      {"a /I inside a value", {"/TITLE=see/Inotes.txt"}, "", "", true, "/FROM-CWD ", {"Reading /DOCS/DOLV.INI..."}},
      {"a /Q inside a value", {"/TITLE=a/Q"}, "", "", true, "/FROM-CWD ", {"Reading /DOCS/DOLV.INI..."}},
      {"a /-I inside a value", {"/TITLE=a/-I"}, "", "", true, "/FROM-CWD ", {"Reading /DOCS/DOLV.INI..."}},
      {"a relative path", {"/Isub/x.ini"}, "", "", true, "/FROM-SUB ", {"Reading /DOCS/sub/x.ini..."}},
      // The messages name the file looked for, never an 8.3 form of it.
      {"a missing long directory", {"/I/longdirectoryname/settings.conf"}, "", "", true, "",
       {"Init file /longdirectoryname/settings.conf could not be found.  Skipping."}},
      {"a mistyped name beside the right one", {"/I/inits/my.inix"}, "", "", true, "",
       {"Init file /inits/my.inix could not be found.  Skipping."}},
      {"a directory in another case", {"/I/ETC/dolv/Site.ini"}, "", "", true, "/FROM-SITE ",
       {"Reading /etc/dolv/Site.ini..."}},
      {"a bare name that is no file name", {"/Ia+b.ini"}, "", "", true, "",
       {"Init file a+b.ini could not be found.  Skipping."}},
      {"a bare name is not looked for in any case", {"/ISITE.INI"}, "", "", true, "",
       {"Init file SITE.INI could not be found.  Skipping."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupFixture b;
    b.fs.addFile("/DOCS/DOLV.INI", "/FROM-CWD\n");
    // Has the same name as the file in /DOCS but lies one directory later in the search. Its
    // option would appear if the program's directory came first.
    b.fs.addFile("/opt/dolv/bin/DOLV.INI", "/FROM-PROGRAM-DIR\n");
    b.fs.addFile("/opt/dolv/bin/prog.ini", "/FROM-PROG\n");
    b.fs.addFile("/DOCS/my.ini", "/FROM-MY\n");
    // This file exists, yet the bare name a+b.ini holds an invalid character, so it is reported
    // missing without a search.
    b.fs.addFile("/DOCS/a+b.ini", "/FROM-INVALID\n");
    b.fs.addFile("/DOCS/sub/x.ini", "/FROM-SUB\n");
    // For /ISITE.INI the search tries SITE.INI and site.ini, and this mixed spelling is neither.
    b.fs.addFile("/DOCS/Site.ini", "/FROM-DOCS-SITE\n");
    b.fs.addFile("/inits/my.ini", "/FROM-INITS\n");
    b.fs.addFile("/my dir/x.ini", "/FROM-MY-DIR\n");
    b.fs.addFile("/usr/share/dolv/SHARED.INI", "/FROM-PATH\n");
    b.fs.addFile("/etc/dolv/Site.ini", "/FROM-SITE\n");
    // The empty entry in the middle means the current directory, which has been searched already,
    // so SHARED.INI turns up only in the last entry.
    b.system.environment["PATH"] = "/nowhere::/usr/share/dolv";
    b.system.environment["DOLV"] = c.environment;
    b.system.environment["ZQ"] = c.zq;
    b.system.console = c.console;
    b.args(c.args);
    const std::string command = chooseCommandLine(commandTail(b.system));
    std::string environment = *c.environment ? std::string(c.environment) + " " : "";

    // The init part's own trailing blank and the one after the part.
    std::string init = *c.initPart ? std::string(c.initPart) + " " : "";
    // With /q in the environment and no arguments, the expected text is the defaults, a blank,
    // /FROM-CWD with two blanks, then /q with one.
    EXPECT_EQ(buildCombinedOptionString(b.context).text, kDefaults + " " + init + environment + command);
    EXPECT_EQ(b.lines(), c.messages);
  }
}

// Lines before the first header count, [OTHER] switches them off and [dolv] on again, since the
// header is compared in upper case. A line is taken only when it starts with "/" once outer blanks
// are stripped; a tab is not stripped, so /TAB is left out. A ";" after an option is not cut off,
// hence the last line comes through whole.
TEST(InitFile, TakesOptionLinesOfTheDolvSection) {
  SetupFixture b;
  b.fs.addFile("/DOCS/DOLV.INI",
               "  /MONO  \r\n"
               "; /COMMENT\n"
               "' /COMMENT\n"
               ": /COMMENT\n"
               "-DASH\n"
               "name=value\n"
               "\t/TAB\n"
               "[OTHER]\n"
               "/COLOR=150\n"
               "[dolv]\n"
               "/DOS /Q\n"
               "/MONO ; monochrome");
  b.system.console = false;
  EXPECT_EQ(buildCombinedOptionString(b.context).text, kDefaults + " /MONO /DOS /Q /MONO ; monochrome  ");

  // /Q inside the init file comes too late to silence it.
  SetupFixture loud;
  loud.fs.addFile("/DOCS/DOLV.INI", "/Q\n");
  buildCombinedOptionString(loud.context);
  EXPECT_EQ(loud.lines(), Lines{"Reading /DOCS/DOLV.INI..."});

  SetupFixture unreadable;
  unreadable.fs.addFile("/DOCS/DOLV.INI", "/MONO\n");
  unreadable.args({"/IDOLV.INI"});
  unreadable.fs.failOpen("/DOCS/DOLV.INI", "Permission denied");
  // Whether the search passes the file over or the read fails, none of its options reach the text.
  EXPECT_EQ(buildCombinedOptionString(unreadable.context).text, kDefaults + " /IDOLV.INI");
}

// Files are added from the last place searched to the first, so each new one must take over. The
// entry /b/ shows that a trailing slash in PATH gives no double slash in the result.
TEST(InitFile, SearchPathOrder) {
  SetupFixture b;
  b.system.environment["PATH"] = "/a:/b/";
  b.fs.addFile("/b/X.INI", "");
  EXPECT_EQ(findAlongSearchPath(b.context, "X.INI"), "/b/X.INI");
  b.fs.addFile("/opt/dolv/bin/X.INI", "");
  EXPECT_EQ(findAlongSearchPath(b.context, "X.INI"), "/opt/dolv/bin/X.INI");
  // The lower-case name here beats the exact X.INI in later directories, as both spellings are
  // tried in one directory before the next.
  b.fs.addFile("/DOCS/x.ini", "");
  EXPECT_EQ(findAlongSearchPath(b.context, "X.INI"), "/DOCS/x.ini");
  EXPECT_EQ(findAlongSearchPath(b.context, "Y.INI"), "");
}

// Counts what the search asks of the disk.
struct CountingDisk : FakeFileSystem {
  int looks = 0, listings = 0;
  // The count goes up before the call is passed on, so looks that find nothing count as well.
  bool fileExists(const std::string& path) override {
    ++looks;
    return FakeFileSystem::fileExists(path);
  }
  std::vector<DirectoryEntry> listDirectory(const std::string& path) override {
    ++listings;
    return FakeFileSystem::listDirectory(path);
  }
};

// Each entry is looked in for the name as given and the name in lower case,
// nothing else: two looks a directory, and no directory is read.
TEST(InitFile, SearchPathEntries) {
  const struct {
    const char* name;
    const char* path;
    std::vector<const char*> files, directories;
    const char* found;
  } cases[] = {
      {"name in lower case", "/a:/b", {"/b/x.ini"}, {"/a"}, "/b/x.ini"},
      {"name as given first", "/b", {"/b/x.ini", "/b/X.INI"}, {}, "/b/X.INI"},
      {"name in another case", "/a:/b", {"/a/X.ini", "/b/x.ini"}, {}, "/b/x.ini"},
      {"directory in another case", "/Tools", {"/tools/X.INI"}, {}, ""},
      {"relative entry from the current directory", "/a:sub", {"/DOCS/sub/X.INI"}, {"/a"}, "/DOCS/sub/X.INI"},
      {"missing entry and a file for a directory", "/gone:/f:/b", {"/f", "/b/X.INI"}, {}, "/b/X.INI"},
      {"a directory of the name", "/a:/b", {"/b/X.INI"}, {"/a/X.INI"}, "/b/X.INI"},
      {"empty entries are the current directory", "::/b:", {"/DOCS/X.INI", "/b/X.INI"}, {}, "/DOCS/X.INI"},
      {"nowhere", "/a:/b", {"/b/X.IN"}, {"/a"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupFixture b;
    b.system.environment["PATH"] = c.path;
    for (const char* f : c.files) b.fs.addFile(f, "");
    for (const char* d : c.directories) b.fs.addDirectory(d);
    EXPECT_EQ(findAlongSearchPath(b.context, "X.INI"), c.found);
  }

  SetupFixture b;
  CountingDisk disk;
  // Uses the fixture's own parts with only the disk exchanged, so the search runs through the
  // counters.
  ConfigContext context{b.console, b.system, disk, b.settings, b.view, b.run, b.markers};
  b.system.environment["PATH"] = "/usr/local/bin:/usr/bin:/bin:/usr/games";
  // A search by listing would have to read these 300 entries; the checks below tie the cost to
  // directories and spellings instead.
  for (int i = 0; i < 300; ++i) disk.addFile("/usr/bin/tool" + std::to_string(i), "");
  EXPECT_EQ(findAlongSearchPath(context, "DOLV.INI"), "");
  EXPECT_EQ(disk.looks, 12) << "the current and the program's directory and four PATH entries, two names each";
  EXPECT_EQ(disk.listings, 0);
  // Back to zero, so the next check counts the second search alone: six directories, one look
  // each.
  disk.looks = 0;
  EXPECT_EQ(findAlongSearchPath(context, "dolv.ini"), "");
  EXPECT_EQ(disk.looks, 6) << "a name in lower case is looked for once";
}

}  // namespace
}  // namespace dolv
