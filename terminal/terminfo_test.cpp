#include "terminal/terminfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <term.h>

namespace dolv {
namespace {

// Extended capabilities that entries commonly carry, and a few they lack.
const char* const kExtendedNames[] = {"kLFT5", "kRIT5", "kNXT5", "kPRV5", "kHOM5", "kEND5", "kUP5", "kDN5",
                                      "kDC5",  "XM",    "Smulx", "AX",    "XT",    "Tc",    "RGB",  "U8",
                                      "E3",    "Ms",    "Se",    "Ss",    "rmxx",  "smxx",  "nosuch"};

const char* const kTerminals[] = {"xterm-256color", "tmux-256color", "screen-256color", "vt100",
                                  "linux",          "rxvt-unicode-256color", "dumb", "xterm"};

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// (char*)-1 is how terminfo marks a cancelled capability.
// NOLINTNEXTLINE(performance-no-int-to-ptr)
bool usable(const char* s) { return s && s != reinterpret_cast<const char*>(-1); }

// Each terminal found here is described exactly as the terminfo library
// describes it: every string, number and flag it has a name for, and the
// extended ones.
TEST(TerminalDescription, AgreesWithTheTerminfoLibrary) {
  if (std::getenv("TERMINFO") || std::getenv("TERMINFO_DIRS")) GTEST_SKIP() << "terminfo places moved";
  int compared = 0;
  for (const char* term : kTerminals) {
    SCOPED_TRACE(term);
    auto ours = TerminalDescription::find(term);
    int err = 0;
    const bool known = setupterm(const_cast<char*>(term), -1, &err) == 0;
    EXPECT_EQ(ours.has_value(), known);
    // The library's description is freed at the end of the round.
    struct Freed {
      ~Freed() {
        if (cur_term) del_curterm(cur_term);
      }
    } freed;
    if (!ours || !known) continue;
    ++compared;
    if (std::strcmp(term, "xterm-256color") == 0) {
      EXPECT_TRUE(ours->string("kLFT5")) << "extended strings read";
    }
    std::vector<const char*> names;
    for (std::size_t i = 0; strnames[i]; ++i) names.push_back(strnames[i]);
    names.insert(names.end(), std::begin(kExtendedNames), std::end(kExtendedNames));
    for (const char* name : names) {
      const char* theirs = tigetstr(const_cast<char*>(name));
      const char* mine = ours->string(name);
      ASSERT_EQ(usable(theirs), mine != nullptr) << name;
      if (mine) {
        EXPECT_STREQ(mine, theirs) << name;
      }
    }
    names.clear();
    for (std::size_t i = 0; numnames[i]; ++i) names.push_back(numnames[i]);
    names.insert(names.end(), std::begin(kExtendedNames), std::end(kExtendedNames));
    for (const char* name : names) {
      // The library puts the screen's size (or 24 by 80) in place of these.
      if (std::strcmp(name, "lines") == 0 || std::strcmp(name, "cols") == 0) continue;
      const int theirs = tigetnum(const_cast<char*>(name));
      EXPECT_EQ(ours->number(name), theirs < 0 ? -1 : theirs) << name;
    }
    names.clear();
    for (std::size_t i = 0; boolnames[i]; ++i) names.push_back(boolnames[i]);
    names.insert(names.end(), std::begin(kExtendedNames), std::end(kExtendedNames));
    for (const char* name : names) EXPECT_EQ(ours->flag(name), tigetflag(const_cast<char*>(name)) > 0) << name;
  }
  EXPECT_GT(compared, 0) << "no terminfo entry found to compare";
}

TEST(TerminalDescription, LeavesUnusualPlacesAndNamesToTheLibrary) {
  EXPECT_FALSE(TerminalDescription::find(nullptr));
  EXPECT_FALSE(TerminalDescription::find(""));
  EXPECT_FALSE(TerminalDescription::find("../x/xterm"));
  EXPECT_FALSE(TerminalDescription::find(".."));
  EXPECT_FALSE(TerminalDescription::find("no-such-terminal-type"));
  if (!TerminalDescription::find("xterm-256color")) GTEST_SKIP() << "no xterm-256color entry";
  ::setenv("TERMINFO_DIRS", "/nonexistent", 1);
  EXPECT_FALSE(TerminalDescription::find("xterm-256color"));
  ::unsetenv("TERMINFO_DIRS");
  ::setenv("TERMINFO", "/nonexistent", 1);
  EXPECT_FALSE(TerminalDescription::find("xterm-256color"));
  ::unsetenv("TERMINFO");
}

// An entry of the user's own in ~/.terminfo comes first, under its first
// letter or under that letter's hex code; a damaged one there is left to the
// library rather than passed over.
TEST(TerminalDescription, FindsTheUsersOwnEntriesFirst) {
  std::string vt100 = fileBytes("/lib/terminfo/v/vt100");
  if (vt100.empty()) vt100 = fileBytes("/usr/share/terminfo/v/vt100");
  if (vt100.empty()) GTEST_SKIP() << "no vt100 entry";
  char tmpl[] = "/tmp/dolv-terminfo-test.XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string home = tmpl;
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  ::setenv("HOME", home.c_str(), 1);
  auto put = [&](const std::string& dir, const std::string& name, const std::string& bytes) {
    ::mkdir((home + "/.terminfo").c_str(), 0755);
    ::mkdir((home + "/.terminfo/" + dir).c_str(), 0755);
    std::ofstream(home + "/.terminfo/" + dir + "/" + name, std::ios::binary) << bytes;
  };
  put("q", "qterm", vt100);
  put("71", "qhex", vt100);  // 'q' is 0x71
  put("q", "qbad", vt100.substr(0, 20));
  for (const char* term : {"qterm", "qhex"}) {
    SCOPED_TRACE(term);
    auto d = TerminalDescription::find(term);
    ASSERT_TRUE(d);
    auto expected = TerminalDescription::fromBytes(vt100);
    ASSERT_TRUE(expected);
    EXPECT_STREQ(d->string("cup"), expected->string("cup"));
    EXPECT_EQ(d->number("cols"), 80);
  }
  EXPECT_FALSE(TerminalDescription::find("qbad"));
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
  else ::unsetenv("HOME");
  std::filesystem::remove_all(home);
}

// A damaged entry is refused or read within its bytes, never past them:
// every truncation, every header count set to boundary values, and random
// bytes changed.
TEST(TerminalDescription, DamagedEntriesAreRefusedOrReadSafely) {
  std::string entry;
  for (const char* path : {"/lib/terminfo/x/xterm-256color", "/usr/share/terminfo/x/xterm-256color"}) {
    entry = fileBytes(path);
    if (!entry.empty()) break;
  }
  if (entry.empty()) GTEST_SKIP() << "no xterm-256color entry";
  ASSERT_TRUE(TerminalDescription::fromBytes(entry));

  auto ask = [](const std::optional<TerminalDescription>& d) {
    if (!d) return;
    for (const char* name : {"cup", "smcup", "setaf", "kcuu1", "kLFT5", "XM", "nosuch"}) {
      if (const char* s = d->string(name)) {
        EXPECT_LT(std::strlen(s), 1u << 17);
      }
    }
    (void)d->number("colors");
    (void)d->number("cols");
    (void)d->flag("am");
    (void)d->flag("AX");
  };
  for (std::size_t n = 0; n < entry.size(); ++n) ask(TerminalDescription::fromBytes(entry.substr(0, n)));

  // The legacy header (six counts) and the extended one (five) hold the
  // sizes; the extended header's place follows from the first.
  std::vector<std::size_t> fields;
  for (std::size_t at = 0; at < 12; at += 2) fields.push_back(at);
  for (std::size_t at = 0; at + 1 < entry.size(); at += 2) fields.push_back(at);  // every short
  for (std::size_t at : fields) {
    for (int value : {0, 1, -1, -2, -3, 0x7FFF, 0x8000, 0x0432, 0x021E, 2, 255, 256}) {
      std::string bad = entry;
      bad[at] = static_cast<char>(value & 0xFF);
      bad[at + 1] = static_cast<char>((value >> 8) & 0xFF);
      ask(TerminalDescription::fromBytes(bad));
    }
  }
  std::mt19937 random(8);
  for (int round = 0; round < 2000; ++round) {
    std::string bad = entry;
    for (int k = 0; k < 4; ++k) bad[random() % bad.size()] = static_cast<char>(random());
    ask(TerminalDescription::fromBytes(bad));
  }
}

}  // namespace
}  // namespace dolv
