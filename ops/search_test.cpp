#include "ops/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ops/search_pattern.h"
#include "ops/viewer_testing.h"
#include "screen/render.h"
#include "screen/text_row.h"
#include "text/cp437.h"
#include "text/decode.h"
#include "text/unicode.h"

namespace dolv {
namespace {

// Code page 437 bytes as the characters the screen shows for them, typed
// (UTF-8); bytes below 128 stand for themselves.
std::string typedCp437(std::string_view bytes) {
  std::string out;
  for (char b : bytes) {
    if (static_cast<unsigned char>(b) < 0x80) {
      out += b;
    } else {
      appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(b)));
    }
  }
  return out;
}

// Code page 437 bytes as a case-blind comparison sees them: the simple case
// folding of the character each shows. Two bytes are alike when their
// characters fold alike, which is the rule the search keeps.
std::u32string foldedCp437(std::string_view bytes) {
  static const std::array<char32_t, 256> folded = [] {
    std::array<char32_t, 256> f{};
    for (int i = 0; i < 256; ++i) {
      const char b = static_cast<char>(i);
      f[i] = text::simpleFold(text::readChar(Charset::Cp437, std::string_view(&b, 1)).character);
    }
    return f;
  }();
  std::u32string out(bytes.size(), U' ');
  for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = folded[static_cast<std::uint8_t>(bytes[i])];
  return out;
}

// The characters a row shows (UTF-8), a wide one once, without trailing blanks.
std::string shownRow(const TestViewer& t, int r) {
  std::string text;
  for (int c = 1; c <= t.viewer.console.columns(); ++c) {
    const Cell cell = t.viewer.console.readCell(r, c);
    if (cell.width != 0) appendUtf8(text, cell.character);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// One user action and what it should find: a line and column, or line 0 for
// "not found".
struct Step {
  char action;  // '/', '\\', 'F', 'f': the prompt with `text`; '3': F3; '9': F9
  const char* text;
  int line;
  int column;
};

class SearchTest : public ::testing::Test {
 protected:
  void act(char action, const std::string& text = {}) {
    SearchState& s = t.viewer.search;
    if (action == '3') {
      searchDocument(t.viewer, s.searchText, s.foundPosition + 1, s.ignoreCase);
    } else if (action == '9') {
      searchDocument(t.viewer, s.searchText, -(s.foundPosition + 1), s.ignoreCase);
    } else {
      t.terminal.text(text).key("\r");
      promptSearch(t.viewer, action);
    }
  }

  // Runs the steps; a step that should find nothing must beep and leave the
  // search state as it was.
  void run(const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1));
      int beeps = t.terminal.beeps;
      SearchState before = t.viewer.search;
      t.viewer.run.keepRow = 0;
      act(step.action, step.text ? step.text : "");
      const SearchState& s = t.viewer.search;
      if (step.line == 0) {
        EXPECT_EQ(t.terminal.beeps, beeps + 1);
        EXPECT_EQ(shownRow(t, 2), "String \"" + s.searchText + "\" not found");
        EXPECT_EQ(t.viewer.run.keepRow, 2);
        EXPECT_EQ(s.foundColumn, before.foundColumn);
        if (step.action == '3' || step.action == '9') {
          EXPECT_EQ(s.foundPosition, before.foundPosition);
          EXPECT_EQ(s.foundLine, before.foundLine);
        }
      } else {
        EXPECT_EQ(t.terminal.beeps, beeps);
        EXPECT_EQ(s.foundLine, step.line);
        EXPECT_EQ(s.foundColumn, step.column);
        // foundPosition and the index agree on where the hit is.
        const Document& doc = t.viewer.document;
        EXPECT_EQ(doc.textStart + s.foundPosition,
                  lineStart(doc, s.foundLine) + s.foundColumn - 1);
      }
    }
  }

  TestViewer t;
};

TEST_F(SearchTest, FindsWhatEachKeyAndRepeatShouldFind) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string terminator;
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
    t.viewer.search = SearchState{};
    t.loadLines(c.lines, c.terminator);
    run(c.steps);
  }
}

// Searches typed in UTF-8, exact and ignoring case, in documents of each
// charset: each hit where the screen shows it (line, byte column, and the
// bytes it covers), or nothing (line 0).
TEST_F(SearchTest, TypedTextIsFoundWhereTheScreenShowsIt) {
  struct Hit {
    char action;
    const char* text;
    int line, column, length;
  };
  const struct {
    const char* name;
    Charset charset;
    std::vector<std::string> lines;
    std::vector<Hit> hits;
  } cases[] = {
      {"UTF-8, Latin letters",
       Charset::Utf8,
       {"Port w Gda\u0144sku i w GDA\u0143SKU", "krak\u00f3w, Krak\u00f3w, KRAK\u00d3W"},
       {{'/', "Gda\u0144sk", 1, 8, 7},
        {'3', nullptr, 0, 0, 0},
        {'F', "gda\u0144sk", 1, 8, 7},
        {'3', nullptr, 1, 21, 7},
        {'/', "KRAK\u00d3W", 2, 19, 7},
        {'f', "krak\u00f3w", 2, 1, 7},
        {'3', nullptr, 2, 10, 7},
        {'3', nullptr, 2, 19, 7},
        {'3', nullptr, 0, 0, 0},
        {'9', nullptr, 2, 1, 7}}},  // passing over the one that ends too close
      {"UTF-8, CJK", Charset::Utf8, {"\u6771\u4eac\u3068\u65e5\u672c"}, {{'/', "\u65e5\u672c", 1, 10, 6}, {'F', "\u65e5", 1, 10, 3}}},
      {"UTF-8, Greek with its final sigma",
       Charset::Utf8,
       {"\u0391\u0398\u0389\u039d\u0391, \u0391\u03b8\u03ae\u03bd\u03b1, \u03b1\u03b8\u03ae\u03bd\u03b1",
        "\u039f\u0394\u039f\u03a3, \u03bf\u03b4\u03bf\u03c2, \u03bf\u03b4\u03bf\u03c3"},
       {{'/', "\u0391\u03b8\u03ae\u03bd\u03b1", 1, 13, 10},
        {'F', "\u0391\u03b8\u03ae\u03bd\u03b1", 1, 1, 10},
        {'3', nullptr, 1, 13, 10},
        {'3', nullptr, 1, 25, 10},
        {'\\', "\u03bf\u03b4\u03bf\u03c2", 2, 1, 8},
        {'3', nullptr, 2, 11, 8},
        {'3', nullptr, 2, 21, 8}}},
      {"UTF-8, spellings of other lengths",
       Charset::Utf8,
       {"\u212aelvin, Kelvin, \u017fun"},
       {{'F', "kelvin", 1, 1, 8}, {'3', nullptr, 1, 11, 6}, {'f', "SUN", 1, 19, 4}, {'/', "kelvin", 0, 0, 0}}},
      {"Windows-1252", Charset::Cp1252, {"c\x9cur, C\x8cUR, \x9f"}, {{'F', "C\u0152UR", 1, 1, 4}, {'3', nullptr, 1, 7, 4}, {'f', "\u00ff", 1, 13, 1}}},
      {"Latin-1", Charset::Latin1, {"caf\xe9 CAF\xc9 \xff"}, {{'F', "CAF\u00c9", 1, 1, 4}, {'3', nullptr, 1, 6, 4}, {'F', "\u0178", 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.viewer.search = SearchState{};
    t.loadLines(c.lines);
    t.viewer.document.charset = c.charset;
    for (std::size_t i = 0; i < c.hits.size(); ++i) {
      const Hit& h = c.hits[i];
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const int beeps = t.terminal.beeps;
      act(h.action, h.text ? h.text : "");
      const SearchState& s = t.viewer.search;
      if (h.line == 0) {
        EXPECT_EQ(t.terminal.beeps, beeps + 1);
        EXPECT_EQ(s.foundLength, 0);
        continue;
      }
      EXPECT_EQ(t.terminal.beeps, beeps);
      EXPECT_EQ(s.foundLine, h.line);
      EXPECT_EQ(s.foundColumn, h.column);
      EXPECT_EQ(s.foundLength, h.length);
    }
  }
}

// A character the document's charset cannot hold makes the search find
// nothing, never the text that is left without it, and the message shows
// what was typed.
TEST_F(SearchTest, CharacterTheCharsetLacksIsFoundNowhere) {
  const struct {
    Charset charset;
    char action;
    const char* typed;
    std::string line;  // holds the typed text without the character
  } cases[] = {
      {Charset::Cp437, '/', "Gda\u0144sk", "Gdask"},
      {Charset::Cp437, 'f', "c\u0153ur", "Currency"},
      {Charset::Cp437, 'F', "KRAK\u00d3W", "KRAKW"},
      {Charset::Latin1, 'F', "c\u0153ur", "cur"},
      {Charset::Cp1252, '/', "\u65e5x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    t.viewer.search = SearchState{};
    t.loadLines({c.line, c.line});
    t.viewer.document.charset = c.charset;
    run({{c.action, c.typed, 0, 0}, {'3', nullptr, 0, 0}, {'9', nullptr, 0, 0}});
    EXPECT_EQ(shownRow(t, 2), std::string("String \"") + (c.action == '/' ? c.typed : t.viewer.search.searchText) + "\" not found");
  }
  EXPECT_EQ(shownRow(t, 2), "String \"\u65e5x\" not found");
}

// In a code page 437 document the case pairs are those whose two letters
// are both there; its other letters and signs pair with nothing.
TEST_F(SearchTest, CodePage437PairsOnlyItsOwnLetters) {
  // o circumflex, o acute, cent, capital and small sigma, a and A diaeresis, y diaeresis
  t.loadLines({"\x93 \xa2 \x9b \xe4 \xe5 \x84 \x8e \x98 A O"});
  run({{'F', "\u0393", 0, 0},  // capital gamma: not o circumflex
       {'F', "\u03b1", 0, 0},  // alpha: not o acute
       {'f', "\u00a5", 0, 0},  // yen: not cent
       {'F', "\u00e4", 1, 11},
       {'3', nullptr, 1, 13},
       {'f', "\u03c3", 1, 7},
       {'3', nullptr, 1, 9},
       {'F', "Y", 0, 0},  // y diaeresis is no Y
       {'F', "\u00aa", 0, 0}});  // nor is the ordinal sign an A
  EXPECT_EQ(t.viewer.search.searchText, "\u00aa");
  t.viewer.search = SearchState{};
  run({{'F', "\u00ff", 1, 15}, {'F', "\u00c4", 1, 11}});
  EXPECT_EQ(t.viewer.search.searchText, "\u00c4");
  // The pairs both forms of which code page 437 has still pair: the capital
  // found by its small letter typed, and the other way round.
  const char* pairs[][2] = {{"\x81", "\x9a"}, {"\x82", "\x90"}, {"\x84", "\x8e"}, {"\x86", "\x8f"},
                            {"\x87", "\x80"}, {"\x91", "\x92"}, {"\x94", "\x99"}, {"\xa4", "\xa5"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(typedCp437(pair[0]));
    t.loadLines({std::string("x") + pair[1], std::string("y") + pair[0]});
    t.viewer.search = SearchState{};
    run({{'f', typedCp437(pair[0]).c_str(), 1, 2}, {'3', nullptr, 2, 2}, {'F', typedCp437(pair[1]).c_str(), 1, 2}});
  }
}

// In lines longer than any piece, an occurrence anywhere, across the place
// where one piece ends and the next begins included, is found both ways,
// also when its bytes are fewer or more than the search text's.
TEST_F(SearchTest, HitsAcrossPieceEndsOfALongLine) {
  t.viewer.document.charset = Charset::Utf8;
  const struct {
    const char* typed;
    const char* spelled;
  } words[] = {{"krak\u00f3w", "KRAK\u00d3W"}, {"krak", "\u212arak"}, {"\u212arak", "krak"}};
  for (const auto& w : words) {
    const std::string spelled = w.spelled;
    for (std::size_t column : {1u, 5990u, 5995u, 5999u, 6000u, 6003u, 11992u, 11998u, 17990u}) {
      SCOPED_TRACE(std::string(w.spelled) + " at column " + std::to_string(column));
      std::string line;
      while (line.size() < 20000) line += "\u00e9";  // two bytes each
      line.replace(column - 1, spelled.size(), spelled);
      if (column > 1 && (static_cast<unsigned char>(line[column - 2]) == 0xC3)) line[column - 2] = 'x';
      const std::size_t after = column - 1 + spelled.size();
      if ((static_cast<unsigned char>(line[after]) & 0xC0) == 0x80) line[after] = 'y';
      t.loadLines({"head", line, "tail"});
      t.viewer.search = SearchState{};
      act('F', w.typed);
      EXPECT_EQ(t.viewer.search.foundLine, 2);
      EXPECT_EQ(t.viewer.search.foundColumn, static_cast<int>(column));
      EXPECT_EQ(t.viewer.search.foundLength, static_cast<int>(spelled.size()));
      act('3');
      EXPECT_EQ(t.viewer.search.foundColumn, static_cast<int>(column)) << "no second hit";
      t.viewer.search.foundPosition = static_cast<std::int32_t>(line.size() + 20);
      t.viewer.search.foundLine = 3;
      act('9');
      EXPECT_EQ(t.viewer.search.foundLine, 2);
      EXPECT_EQ(t.viewer.search.foundColumn, static_cast<int>(column));
    }
  }
}

// The renderer's look at the other occurrences: every one in a line's
// bytes, not overlapping, each with its own length.
TEST_F(SearchTest, OtherOccurrencesOfTheSearchInALine) {
  t.viewer.document.charset = Charset::Utf8;
  t.loadLines({"the The THE", "krak\u00f3w KRAK\u00d3W \u212arak\u00f3w", "aaaa"});
  act('F', "the");
  std::vector<FoundSpan> spans;
  t.viewer.search.findOccurrences("the The THE tHe theth", spans);
  EXPECT_EQ(spans, (std::vector<FoundSpan>{{0, 3}, {4, 3}, {8, 3}, {12, 3}, {16, 3}}));
  act('f', "Krak\u00f3w");
  spans.clear();
  t.viewer.search.findOccurrences("krak\u00f3w KRAK\u00d3W \u212arak\u00f3w", spans);
  EXPECT_EQ(spans, (std::vector<FoundSpan>{{0, 7}, {8, 7}, {16, 9}}));
  act('/', "aaa");
  spans.clear();
  t.viewer.search.findOccurrences("aaaaaaa", spans);
  EXPECT_EQ(spans, (std::vector<FoundSpan>{{0, 3}, {3, 3}})) << "not overlapping";
}

TEST_F(SearchTest, FailedNewSearchLeavesPositionAndLineAtOne) {
  t.loadLines({"alpha", "beta", "gamma"});
  run({{'/', "gamma", 3, 1}, {'/', "delta", 0, 0}});
  EXPECT_EQ(t.viewer.search.foundPosition, 1);
  EXPECT_EQ(t.viewer.search.foundLine, 1);
  EXPECT_EQ(t.viewer.search.foundColumn, 1);
  EXPECT_EQ(t.viewer.search.searchText, "delta");
}

// The screen as the command loop redraws it after a search.
void redraw(TestViewer& t) {
  Viewer& v = t.viewer;
  RenderInputs in{v.document, v.view, v.marks, v.search, v.run, v.settings.colours,
                  v.settings.documentTitle, v.settings.documentDate};
  redrawScreen(v.console, in);
}

// The cells of the text rows in the found-text colours, as "row:column".
std::vector<std::string> foundCells(const TestViewer& t) {
  std::vector<std::string> cells;
  const std::uint8_t found = t.viewer.settings.colours.found().attribute;
  for (int r = 2; r < t.viewer.console.rows(); ++r)
    for (int c = 1; c <= kScreenColumns; ++c)
      if (t.viewer.console.readCell(r, c).attribute == found) cells.push_back(std::to_string(r) + ":" + std::to_string(c));
  return cells;
}

// After a search that finds nothing, new or repeated, nothing is in the
// found-text colours and the view stays where it was.
TEST_F(SearchTest, FailedSearchShowsNothingInTheFoundColours) {
  std::vector<std::string> lines = numberedLines(40);
  lines[0] = "abc def";
  lines[29] = "the def";
  t.loadLines(lines);
  for (const char* failing : {"/", "3"}) {
    SCOPED_TRACE(failing);
    t.viewer.search = SearchState{};
    t.viewer.view.topLine = 1;
    act('/', "abc");
    redraw(t);
    EXPECT_EQ(foundCells(t), (std::vector<std::string>{"2:1", "2:2", "2:3"}));
    if (*failing == '/') {
      act('/', "zzz");
    } else {
      act('/', "def");
      act('3');
      EXPECT_EQ(t.viewer.view.topLine, 27);
      redraw(t);
      act('3');
    }
    const std::int32_t top = t.viewer.view.topLine;
    redraw(t);
    EXPECT_EQ(t.viewer.view.topLine, top);
    EXPECT_EQ(t.row(2).substr(0, 8), "String \"");
    EXPECT_EQ(foundCells(t), std::vector<std::string>{});
    redraw(t);  // the next key's: the message has gone
    EXPECT_EQ(foundCells(t), std::vector<std::string>{});
  }
}

// The hit in the found-text colours, the other occurrences on the screen in
// the quieter style, on every row; after a search that finds nothing, none.
TEST_F(SearchTest, OtherOccurrencesOnTheScreenAreShownQuieter) {
  std::vector<std::string> lines = numberedLines(30);
  lines[0] = "xx the end";
  lines[2] = "THE tHe";
  lines[20] = "then";
  t.loadLines(lines);
  const ColourTable& colours = t.viewer.settings.colours;
  const std::uint8_t other = otherFoundAttribute(colours.regular().attribute, colours.found().attribute);
  auto cellsIn = [&](std::uint8_t attribute) {
    std::vector<std::string> cells;
    for (int r = 2; r < t.viewer.console.rows(); ++r)
      for (int c = 1; c <= t.viewer.console.columns(); ++c)
        if (t.viewer.console.readCell(r, c).attribute == attribute) cells.push_back(std::to_string(r) + ":" + std::to_string(c));
    return cells;
  };
  act('F', "the");
  redraw(t);
  EXPECT_EQ(cellsIn(colours.found().attribute), (std::vector<std::string>{"2:4", "2:5", "2:6"}));
  EXPECT_EQ(cellsIn(other), (std::vector<std::string>{"4:1", "4:2", "4:3", "4:5", "4:6", "4:7", "22:1", "22:2", "22:3"}));
  act('/', "zzz");
  redraw(t);
  redraw(t);
  EXPECT_EQ(cellsIn(colours.found().attribute), std::vector<std::string>{});
  EXPECT_EQ(cellsIn(other), std::vector<std::string>{});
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
    t.viewer.view.leftColumn = 9;
    act('/', c.text);
    EXPECT_EQ(t.viewer.view.topLine, c.topLine);
    EXPECT_EQ(t.viewer.view.leftColumn, c.leftColumn);
  }
}

// By display columns: the hit's last cell in the screen's last column.
TEST_F(SearchTest, HitIsPutInViewByDisplayColumns) {
  std::string accents, wide;
  for (int i = 0; i < 100; ++i) accents += "\u00e9";  // 200 bytes, 100 columns
  for (int i = 0; i < 50; ++i) wide += "\u65e5";      // 150 bytes, 100 columns
  t.viewer.document.charset = Charset::Utf8;
  const struct {
    const char* name;
    std::string line;
    int tabWidth;
    int leftColumn;
  } cases[] = {
      {"two-byte letters", accents + "KRAK\u00d3W", 0, 27},  // columns 101 to 106
      {"wide characters", wide + "krak\u00f3w", 0, 27},
      {"tabs to their stops", std::string(12, '\t') + "krak\u00f3w", 8, 23},  // columns 97 to 102
      {"a tab shown as its glyph", std::string(12, '\t') + "krak\u00f3w", 0, 1},
      {"within the screen", "\u65e5 krak\u00f3w", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.loadLines({c.line});
    t.viewer.document.tabWidth = c.tabWidth;
    t.viewer.view.leftColumn = 9;
    act('F', "KRAK\u00d3W");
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
  act('9');
  EXPECT_EQ(t.viewer.console.readCell(43, 80).character, cp437ToUnicode(17));
}

TEST_F(SearchTest, PromptAnsweredEmptyOrWithEscChangesNothing) {
  t.loadLines({"abc", "abc"});
  run({{'/', "abc", 1, 1}, {'3', nullptr, 2, 1}});
  for (const char* answer : {"", "\x1b"}) {
    SCOPED_TRACE(answer);
    SearchState before = t.viewer.search;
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
      if (text.substr(position, 6).find('\n') != std::string::npos) continue;
      text.replace(position, 6, "NEEDLE");
      SCOPED_TRACE("needle at byte " + std::to_string(position + 1));
      t.loadText(text);
      t.viewer.search = SearchState{};
      act('/', "NEEDLE");
      EXPECT_EQ(t.viewer.search.foundPosition, static_cast<std::int32_t>(position + 1));
      // Backward from just past the end: F9 from a hit after the last byte.
      t.viewer.search.foundPosition = static_cast<std::int32_t>(text.size()) + 7;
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
  for (std::size_t column : {1u, 5990u, 5998u, 6001u, 11999u, 14000u}) {
    SCOPED_TRACE("column " + std::to_string(column));
    std::string longLine(15000, 'y');
    longLine.replace(column - 1, 4, "PINK");
    t.loadLines({"head", longLine, "tail"});
    t.viewer.search = SearchState{};
    run({{'/', "PINK", 2, static_cast<int>(column)}, {'3', nullptr, 0, 0}});
    t.viewer.search.foundPosition = 15020;
    t.viewer.search.foundLine = 3;
    run({{'9', nullptr, 2, static_cast<int>(column)}, {'9', nullptr, 0, 0}});
  }
  t.loadLines({std::string(20000, 'z')});
  run({{'/', "PINK", 0, 0}});
}

// A line of every byte is found in itself, ignoring case, typed as the
// characters the screen shows, folded or not, at any alignment; so is its
// folded form, which an exact search does not find.
TEST_F(SearchTest, EveryByteIsFoundAsTheCharacterShown) {
  std::string line;
  for (int b = 0; b < 256; ++b)
    if (b != '\n') line += static_cast<char>(b);
  line += "abcdefghijklmnopqrstuvwxyz{|}`@[";
  const std::string typed = typedCp437(line);
  const std::string folded = foldSearchText(Charset::Cp437, typed);
  for (std::size_t shift = 0; shift < 8; ++shift) {
    SCOPED_TRACE(shift);
    t.loadLines({std::string(shift, '-') + line});
    for (const std::string* text : {&typed, &folded}) {
      t.viewer.search = SearchState{};
      searchDocument(t.viewer, *text, 1, -1);
      EXPECT_EQ(t.viewer.search.foundColumn, static_cast<int>(shift) + 1);
      EXPECT_EQ(t.viewer.search.foundLength, static_cast<int>(line.size()));
    }
    t.viewer.search = SearchState{};
    searchDocument(t.viewer, typed, 1, 0);
    EXPECT_EQ(t.viewer.search.foundColumn, static_cast<int>(shift) + 1);
    t.viewer.search = SearchState{};
    searchDocument(t.viewer, folded, 1, 0);
    EXPECT_EQ(t.viewer.search.foundColumn, 0) << "an exact-case search does not fold";
  }
}

// The search as it was when each piece was read from the file on its own:
// the hits of the block reads must be these, one for one. Positions count
// from 1 in `text`; `start` as searchDocument takes it.
std::int64_t pieceByPieceSearch(const std::string& text, char cut, const std::string& pattern, std::int64_t start,
                                bool fold) {
  const auto size = static_cast<std::int64_t>(text.size());
  const auto length = static_cast<std::int64_t>(pattern.size());
  // Each byte as a character, folded when the search ignores case.
  auto characters = [fold](std::string_view bytes) {
    if (fold) return foldedCp437(bytes);
    std::u32string out;
    for (char b : bytes) out += static_cast<unsigned char>(b);
    return out;
  };
  auto piece = [&](std::int64_t from, std::int64_t count) {
    return characters(std::string_view(text).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count)));
  };
  const std::u32string wanted = characters(pattern);
  if (start > 0) {
    for (std::int64_t n = start, remaining = size - start + 1; remaining > 0;) {
      std::int64_t count = std::min<std::int64_t>(remaining, 6000);
      std::int64_t kept = count, advance = count;
      if (count < remaining) {
        std::size_t q = text.substr(static_cast<std::size_t>(n - 1), static_cast<std::size_t>(count)).rfind(cut);
        if (q != std::string::npos) {
          kept = static_cast<std::int64_t>(q);
          advance = kept + 1;
        } else {
          advance = std::max<std::int64_t>(count - (length - 1), 1);
        }
      }
      std::size_t m = piece(n, kept).find(wanted);
      if (m != std::string::npos) return n + static_cast<std::int64_t>(m);
      n += advance;
      remaining -= advance;
    }
    return 0;
  }
  std::int64_t e = std::min(-start - length - 2, size);
  for (std::int64_t remaining = e; remaining > 0;) {
    std::int64_t count = std::min<std::int64_t>(remaining, 6000);
    std::int64_t first = e - count + 1;
    std::int64_t keptFrom = 0, consumed = count;
    if (count < remaining) {
      std::size_t at = text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count)).find(cut);
      if (at != std::string::npos) {
        keptFrom = static_cast<std::int64_t>(at) + 1;
        consumed = count - static_cast<std::int64_t>(at);
      } else {
        consumed = std::max<std::int64_t>(count - (length - 1), 1);
      }
    }
    std::size_t r = piece(first + keptFrom, count - keptFrom).rfind(wanted);
    if (r != std::string::npos) return first + keptFrom + static_cast<std::int64_t>(r);
    e -= consumed;
    remaining -= consumed;
  }
  return 0;
}

// Every hit of `wanted` (code page 437 bytes) in `text` (loaded in `t`), forward from the first
// byte and backward from past the end, up to `limit` each way, is the hit of
// the piece-by-piece search. Returns how many hits there were forward.
std::size_t expectPieceByPieceHits(TestViewer& t, const std::string& text, char cut, const std::string& wanted,
                                   bool fold, std::size_t limit) {
  const std::int16_t ignoreCase = fold ? -1 : 0;
  std::vector<std::int64_t> expected, found;
  for (std::int64_t at = pieceByPieceSearch(text, cut, wanted, 1, fold); at > 0 && expected.size() < limit;
       at = pieceByPieceSearch(text, cut, wanted, at + 1, fold))
    expected.push_back(at);
  t.viewer.search = SearchState{};
  for (std::int32_t start = 1; found.size() < expected.size();) {
    const int beeps = t.terminal.beeps;
    searchDocument(t.viewer, typedCp437(wanted), start, ignoreCase);
    if (t.terminal.beeps != beeps) break;
    found.push_back(t.viewer.search.foundPosition);
    start = t.viewer.search.foundPosition + 1;
  }
  EXPECT_EQ(found, expected) << "forward";
  const std::size_t forward = expected.size();

  expected.clear();
  found.clear();
  const auto pastEnd = static_cast<std::int64_t>(text.size() + wanted.size()) + 2;
  for (std::int64_t at = pieceByPieceSearch(text, cut, wanted, -pastEnd, fold); at > 0 && expected.size() < limit;
       at = pieceByPieceSearch(text, cut, wanted, -(at + 1), fold))
    expected.push_back(at);
  t.viewer.search = SearchState{};
  t.viewer.search.foundLine = t.viewer.document.lineCount;
  for (std::int64_t start = -pastEnd; found.size() < expected.size();) {
    const int beeps = t.terminal.beeps;
    searchDocument(t.viewer, typedCp437(wanted), static_cast<std::int32_t>(start), ignoreCase);
    if (t.terminal.beeps != beeps) break;
    found.push_back(t.viewer.search.foundPosition);
    start = -(t.viewer.search.foundPosition + 1);
  }
  EXPECT_EQ(found, expected) << "backward";
  return forward;
}

// Documents larger than many read blocks, with lines of every kind (short,
// just under and over 6000 bytes, far too long to cut), occurrences placed
// across the ends of pieces and of blocks and across line terminators, and
// texts that span a terminator (found only where a piece is not cut): every
// hit forward from the first byte and backward from the end, exact and
// ignoring case, is the hit of the piece-by-piece search.
TEST_F(SearchTest, BlockReadsFindWhatPieceByPieceReadsFind) {
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (const std::string terminator : {"\r\n", "\n"}) {
    std::string text;
    while (text.size() < 700000) {
      const std::uint32_t kind = next(8);
      std::size_t length = kind < 3 ? next(90) : kind < 6 ? 5990 + next(20) : kind < 7 ? 7000 + next(15000) : 0;
      std::string line(length, ' ');
      for (char& c : line) c = static_cast<char>('c' + next(16));
      text += line + terminator;
    }
    // Occurrences near piece ends (of the first pieces of searches from the
    // start, and of any line), near the 16 KB to 128 KB block ends, and anywhere.
    std::vector<std::size_t> places;
    for (std::size_t edge : {6000u, 12000u, 16384u, 49152u, 114688u, 131072u, 245760u, 376832u, 507904u})
      for (std::size_t d : {0u, 1u, 2u, 3u, 5u, 4096u}) places.insert(places.end(), {edge - d, edge + d});
    for (int i = 0; i < 40; ++i) places.push_back(next(static_cast<std::uint32_t>(text.size() - 8)));
    for (std::size_t at : places) {
      const char* needle = next(2) ? "NeEd" : "n\x82\x90\xe9";
      text.replace(at, 4, needle);
    }
    // Occurrences on both sides of line terminators.
    for (std::size_t at = text.find(terminator, 5000); at != std::string::npos && at + 12 < text.size();
         at = text.find(terminator, at + 1 + next(30000))) {
      if (text.find(terminator, at - 4) < at || text.find(terminator, at + 1) < at + terminator.size() + 4) continue;
      text.replace(at - 4, 4, "NeEd");
      text.replace(at + terminator.size(), 4, "NeEd");
    }
    const std::string patterns[] = {"NeEd", "n\x82\x90\xe9", "d" + terminator + "N", "dn", "N"};
    t.loadText(text, terminator);
    for (const std::string& pattern : patterns) {
      for (bool fold : {false, true}) {
        SCOPED_TRACE("terminator " + std::to_string(terminator.size()) + ", pattern " + pattern +
                     (fold ? ", ignoring case" : ", exact"));
        EXPECT_GT(expectPieceByPieceHits(t, text, terminator[0], pattern, fold, 150), 3u);
      }
    }
  }
}

// One line holding the pattern once, at every place, in lines of every
// length up to a few of the filter's 64-byte steps: the scan's first and
// last steps, and the starts too few for a step, all find it, both ways.
// The line's other bytes are near misses of the pattern's first byte (0x80
// and 0x92 mix the bits of its é and É) or fold to a letter of its middle.
TEST_F(SearchTest, ScanFindsThePatternAtEveryPlaceOfALine) {
  const std::string filler = "\x80\x92qQ";
  for (std::size_t length : {1u, 2u, 3u, 65u}) {
    std::string pattern = "\x82" + std::string(length > 2 ? length - 2 : 0, 'q') + (length > 1 ? "a" : "");
    for (std::size_t size = length; size < length + 140; ++size) {
      for (std::size_t at = 0; at + length <= size; ++at) {
        std::string line;
        for (std::size_t i = 0; i < size; ++i) line += filler[i % filler.size()];
        line.replace(at, length, pattern);
        t.loadText(line);  // no line end: the pattern can end at the last byte
        for (bool fold : {false, true}) {
          SCOPED_TRACE(std::to_string(length) + " bytes at " + std::to_string(at) + " of " + std::to_string(size) +
                       (fold ? ", ignoring case" : ", exact"));
          const std::string wanted = typedCp437(pattern);
          t.viewer.search = SearchState{};
          searchDocument(t.viewer, wanted, 1, fold ? -1 : 0);
          EXPECT_EQ(t.viewer.search.foundPosition, static_cast<std::int32_t>(at + 1));
          t.viewer.search = SearchState{};
          searchDocument(t.viewer, wanted, -static_cast<std::int32_t>(size + length + 3), fold ? -1 : 0);
          EXPECT_EQ(t.viewer.search.foundPosition, static_cast<std::int32_t>(at + 1));
        }
      }
    }
  }
}

// Texts of few distinct bytes, so that the vector filter's candidates and
// hits are many: bytes above 127, code page 437 letters in both cases, bytes
// that mix the bits of such a pair but fold to neither (0x80 and 0x92 beside
// 0x82 and 0x90), and ª and ÿ beside A and Y, which are no case pairs.
// Patterns of 1 to 100 bytes cut from the text, searched for forward and
// backward from many places, so that the pieces end anywhere in the filter's
// 64-byte steps: each finds what the piece-by-piece search finds.
TEST_F(SearchTest, VectorScanFindsWhatAPlainSearchFinds) {
  std::uint32_t seed = 2026;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  const std::string alphabet = "aAbB\xa6y\x98Y\x82\x90\x80\x92\x81\x9a \xff";
  for (int round = 0; round < 6; ++round) {
    std::string text;
    while (text.size() < 30000) {
      const std::uint32_t kind = next(10);
      const std::size_t length = kind < 7 ? next(130) : kind < 9 ? 5940 + next(120) : 6500 + next(3000);
      for (std::size_t i = 0; i < length; ++i) text += alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
      text += "\r\n";
    }
    t.loadText(text, "\r\n");
    for (std::size_t length : {1u, 2u, 3u, 5u, 16u, 31u, 63u, 64u, 65u, 100u}) {
      std::string pattern;
      while (pattern.empty() || pattern.find('\r') != std::string::npos) {
        pattern = text.substr(next(static_cast<std::uint32_t>(text.size() - length)), length);
      }
      for (bool fold : {false, true}) {
        const std::string wanted = typedCp437(pattern);
        for (int i = 0; i < 40; ++i) {
          auto start = static_cast<std::int32_t>(1 + next(static_cast<std::uint32_t>(text.size())));
          if (i % 2) start = -start - static_cast<std::int32_t>(length) - 1;
          SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(length) + " bytes" +
                       (fold ? ", ignoring case" : ", exact") + ", from " + std::to_string(start));
          t.viewer.search = SearchState{};
          const int beeps = t.terminal.beeps;
          searchDocument(t.viewer, wanted, start, fold ? -1 : 0);
          const std::int64_t found = t.terminal.beeps == beeps ? t.viewer.search.foundPosition : 0;
          EXPECT_EQ(found, pieceByPieceSearch(text, '\r', pattern, start, fold));
        }
      }
    }
  }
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
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (std::size_t size = 0; size < 300; ++size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += next(4) ? '\x01' : '\x81';
    for (std::size_t length : {1u, 2u, 4u, 70u}) {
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
