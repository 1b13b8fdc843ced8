/*
 * Drives the search by its keys on small documents whose hits can be counted by hand, then checks
 * the stored search state, the view and the screen cells. A test loads a document into the
 * fixture's viewer, starts a search with a text key and repeats it with 3 (forward) or 9
 * (backward). A repeat carries on from the position left in SearchState, so the order of steps
 * matters, and some tests set the found position and line by hand to start a backward search past
 * the end. RINSTR, the search from the right, is tested directly on plain strings.
 */
#include "ops/search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ops/search_testing.h"

namespace dolv {
namespace {

// A backward repeat wants the next hit to end at least two bytes before the current one starts. In
// "ab ab ab" the hit at 7 therefore skips the one at 4, which ends at 5, and lands on 1.
TEST_F(SearchTest, FindsWhatEachKeyAndRepeatShouldFind) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string terminator;
    // Key, typed text, then the expected line and column. A null text marks a repeat, which asks
    // for nothing, and 0, 0 stands for no hit.
    std::vector<Step> steps;
  } cases[] = {
      {"slash keeps the letter case", {"The THE", "xx the"}, "\n", {{'/', "the", 2, 4}, {'3', nullptr, 0, 0}}},
      {"F ignores the letter case",
       {"the The", "THE"},
       "\r\n",
       {{'F', "the", 1, 1}, {'3', nullptr, 1, 5}, {'3', nullptr, 2, 1}, {'3', nullptr, 0, 0}}},
      {"backslash and f ignore it too", {"xTHE", "tHe"}, "\n", {{'\\', "the", 1, 2}, {'f', "THE", 1, 2}}},
      {"overlapping occurrences one by one",
       {"xyz", "aaaa", "b"},
       "\n",
       {{'/', "aa", 2, 1}, {'3', nullptr, 2, 2}, {'3', nullptr, 2, 3}, {'3', nullptr, 0, 0}}},
      {"backward passes over an occurrence that ends too close",
       {"ab ab ab"},
       "\n",
       {{'/', "ab", 1, 1}, {'3', nullptr, 1, 4}, {'3', nullptr, 1, 7}, {'9', nullptr, 1, 1}, {'9', nullptr, 0, 0}}},
      {"backward over lines",
       {"cat", "dog", "cat dog", "cat"},
       "\r\n",
       {{'/', "cat", 1, 1}, {'3', nullptr, 3, 1}, {'3', nullptr, 4, 1}, {'9', nullptr, 3, 1}, {'9', nullptr, 1, 1}}},
      {"code page 437 letters fold in their pairs",
       {"caf\x82", "CAF\x90"},
       "\n",
       {{'F', "caf\u00e9", 1, 1}, {'3', nullptr, 2, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case left; within a case the steps share the state on purpose.
    t.viewer.search = SearchState{};
    t.loadLines(c.lines, c.terminator);
    run(c.steps);
  }
}

TEST_F(SearchTest, FailedNewSearchLeavesPositionAndLineAtOne) {
  t.loadLines({"alpha", "beta", "gamma"});
  run({{'/', "gamma", 3, 1}, {'/', "delta", 0, 0}});
  EXPECT_EQ(t.viewer.search.foundPosition, 1);
  EXPECT_EQ(t.viewer.search.foundLine, 1);
  EXPECT_EQ(t.viewer.search.foundColumn, 1);
  EXPECT_EQ(t.viewer.search.searchText, "delta");
}

TEST_F(SearchTest, CaseInsensitiveSearchStoresAndReportsTheFoldedText) {
  t.loadLines({"nothing here"});
  run({{'F', "the", 0, 0}});
  EXPECT_EQ(t.viewer.search.searchText, "THE");
  EXPECT_EQ(t.viewer.search.ignoreCase, -1);
  EXPECT_EQ(t.row(2), "String \"THE\" not found");
}

TEST_F(SearchTest, NewSearchStartsAtTheFirstByteWhereverTheViewStands) {
  t.loadLines(numberedLines(60, "word "));
  run({{'/', "word 5", 5, 1}, {'3', nullptr, 50, 1}});
  t.viewer.view.topLine = 58;
  run({{'/', "word", 1, 1}});
  EXPECT_EQ(t.viewer.view.topLine, 1);
}

TEST_F(SearchTest, RepeatBeforeAnySearchOnlyBeeps) {
  t.loadLines({"abc"});
  t.viewer.view.topLine = 1;
  t.viewer.run.keepRow = 0;
  // Fills the row with a known character, so that a direction marker drawn in column 80 would show
  // as a change.
  t.viewer.console.writeCells(std::string(80, '='), 25, 1, 0x70, false);
  for (char key : {'3', '9'}) {
    SCOPED_TRACE(key);
    int beeps = t.terminal.beeps;
    act(key);
    EXPECT_EQ(t.terminal.beeps, beeps + 1);
    EXPECT_EQ(t.viewer.run.keepRow, 0);
    EXPECT_EQ(t.viewer.console.readCell(25, 80).character, '=');
  }
}

TEST_F(SearchTest, HitLandsOnTheFourthTextRowAndInTheColumns) {
  std::vector<std::string> lines = numberedLines(30);
  lines[1] = "second line HERE";               // line 2
  lines[9] = std::string(99, '.') + "12345";   // line 10: a 5-byte text at column 100
  lines[19] = std::string(49, '.') + "abcde";  // line 20: at column 50
  lines[24] = std::string(75, '.') + "vwxyz";  // line 25: last byte at column 80
  t.loadLines(lines);
  const struct {
    const char* text;
    int topLine, leftColumn;
  } cases[] = {{"HERE", 1, 1}, {"12345", 7, 25}, {"abcde", 17, 1}, {"vwxyz", 22, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts off column 1, so that the cases expecting 1 prove the view is moved back.
    t.viewer.view.leftColumn = 9;
    act('/', c.text);
    EXPECT_EQ(t.viewer.view.topLine, c.topLine);
    EXPECT_EQ(t.viewer.view.leftColumn, c.leftColumn);
  }
}

TEST_F(SearchTest, OccurrenceEndingAtTheLastByteOfTheDocument) {
  t.loadText("first\nsecond\nthe end");  // no terminator after the last line
  run({{'/', "end", 3, 5}, {'3', nullptr, 0, 0}, {'9', nullptr, 0, 0}});
  run({{'/', "d", 2, 6}, {'3', nullptr, 3, 7}, {'9', nullptr, 2, 6}});
}

TEST_F(SearchTest, DirectionMarkerBlinksOnTheStatusRow) {
  t.loadLines({"x", "x", "x"});
  // Adding 128 sets the attribute's top bit, which is the blink bit in text mode.
  const std::uint8_t blinking = static_cast<std::uint8_t>(t.viewer.settings.colours.status().attribute + 128);
  act('/', "x");
  EXPECT_EQ(t.viewer.console.readCell(25, 80).character, cp437ToUnicode(16));
  EXPECT_EQ(t.viewer.console.readCell(25, 80).attribute, blinking);
  act('3');
  act('9');
  EXPECT_EQ(t.viewer.console.readCell(25, 80).character, cp437ToUnicode(17));
  EXPECT_EQ(t.viewer.console.readCell(25, 80).attribute, blinking);
  t.viewer.console.setScreenRows(43);
  t.viewer.view.pageLines = 38;
  // The hit is already the first x, so this repeat finds nothing, yet the marker is expected, now
  // on the last of 43 rows.
  act('9');
  EXPECT_EQ(t.viewer.console.readCell(43, 80).character, cp437ToUnicode(17));
}

TEST_F(SearchTest, PromptAnsweredEmptyOrWithEscChangesNothing) {
  t.loadLines({"abc", "abc"});
  run({{'/', "abc", 1, 1}, {'3', nullptr, 2, 1}});
  for (const char* answer : {"", "\x1b"}) {
    SCOPED_TRACE(answer);
    SearchState before = t.viewer.search;
    // Esc ends the prompt by itself; the empty answer needs Enter.
    if (*answer) {
      t.terminal.key(answer);
    } else {
      t.terminal.key("\r");
    }
    promptSearch(t.viewer, '/');
    EXPECT_EQ(t.viewer.search.foundPosition, before.foundPosition);
    EXPECT_EQ(t.viewer.search.searchText, before.searchText);
    EXPECT_EQ(t.row(2), std::string(kSearchPrompt).substr(0, kSearchPrompt.size() - 1));
  }
}

// Occurrences on both sides of the place where the first piece of a search is
// cut, forward from the start and backward from the end.
TEST_F(SearchTest, FindsOccurrencesNearPieceBoundariesBothWays) {
  const std::string filler = std::string(39, 'x') + "\n";
  std::string base;
  while (base.size() < 12500) base += filler;
  for (std::size_t at : {5950u, 5985u, 5995u, 5999u, 6001u, 6040u, 6500u, 12000u}) {
    for (std::size_t shift = 0; shift < 8; ++shift) {
      std::size_t position = at + shift;  // 0-based byte of the text
      std::string text = base;
      // Overwriting a line end would join two lines and spoil the line number worked out below
      // from 40-byte lines.
      if (text.substr(position, 6).find('\n') != std::string::npos) continue;
      text.replace(position, 6, "NEEDLE");
      SCOPED_TRACE("needle at byte " + std::to_string(position + 1));
      t.loadText(text);
      t.viewer.search = SearchState{};
      act('/', "NEEDLE");
      // The loop counts bytes from 0, the search from 1.
      EXPECT_EQ(t.viewer.search.foundPosition, static_cast<std::int32_t>(position + 1));
      // Backward from just past the end: F9 from a hit after the last byte.
      t.viewer.search.foundPosition = static_cast<std::int32_t>(text.size()) + 7;
      // The line must agree with the position set by hand, here the last line. Position size + 7
      // is the pattern's 6 bytes plus one, just enough for the backward search to take in the
      // document's last byte.
      t.viewer.search.foundLine = t.viewer.document.lineCount;
      act('9');
      EXPECT_EQ(t.viewer.search.foundPosition, static_cast<std::int32_t>(position + 1));
      EXPECT_EQ(t.viewer.search.foundLine, static_cast<int>(position / filler.size()) + 1);
    }
  }
}

// A line of 6000 bytes or more leaves a piece with no cut byte. The search
// still ends, and it finds what lies in such a line, wherever.
TEST_F(SearchTest, LinesTooLongToCutAreSearchedWhole) {
  // With 6000-byte pieces, PINK at column 5998 runs over the end of the long line's first piece,
  // so it is found only if successive pieces overlap by the pattern's length less one.
  for (std::size_t column : {1u, 5990u, 5998u, 6001u, 11999u, 14000u}) {
    SCOPED_TRACE("column " + std::to_string(column));
    std::string longLine(15000, 'y');
    longLine.replace(column - 1, 4, "PINK");
    t.loadLines({"head", longLine, "tail"});
    t.viewer.search = SearchState{};
    run({{'/', "PINK", 2, static_cast<int>(column)}, {'3', nullptr, 0, 0}});
    // Far enough past the end that the whole document is searched backward.
    t.viewer.search.foundPosition = 15020;
    t.viewer.search.foundLine = 3;
    run({{'9', nullptr, 2, static_cast<int>(column)}, {'9', nullptr, 0, 0}});
  }
  // No hit and no line end to cut at: the search must still move forward and finish.
  t.loadLines({std::string(20000, 'z')});
  run({{'/', "PINK", 0, 0}});
}

TEST(RINSTR, LastOccurrenceOrZero) {
  const struct {
    const char* text;
    const char* pattern;
    int position;
  } cases[] = {{"abcabc", "bc", 5}, {"aaaa", "aa", 3}, {"abc", "abc", 1}, {"abc", "abcd", 0},
               {"abc", "x", 0},     {"", "a", 0},      {"xa", "a", 2},    {"ab ab ab", "ab", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
    EXPECT_EQ(RINSTR(c.text, c.pattern), c.position);
  }
  // Texts of every length around the filter's 64-byte steps, of two bytes
  // that differ in the top bit, against the plain search from the right.
  std::uint32_t seed = 7;
  auto next = [&seed](std::uint32_t below) {
    // The low bits of such a generator repeat after a few steps, so they are shifted out. The
    // fixed seed makes a failure repeatable.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (std::size_t size = 0; size < 300; ++size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += next(4) ? '\x01' : '\x81';
    for (std::size_t length : {1u, 2u, 4u, 70u}) {
      // About half the patterns that fit are cut from the text and must be found; the rest are
      // runs of \x81, which at 70 bytes hardly ever occur. Testing the size first keeps the
      // unsigned size - length + 1 from wrapping, and leaves patterns longer than the text, which
      // must give 0.
      const std::string pattern =
          size >= length && next(2) ? text.substr(next(size - length + 1), length) : std::string(length, '\x81');
      SCOPED_TRACE(std::to_string(size) + " bytes, pattern of " + std::to_string(length));
      const std::size_t expected = text.rfind(pattern);
      EXPECT_EQ(RINSTR(text, pattern), expected == std::string::npos ? 0 : static_cast<std::int32_t>(expected) + 1);
    }
  }
}

}  // namespace
}  // namespace dolv
