#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ops/search.h"
#include "ops/search_testing.h"
#include "screen/text_row.h"
#include "text/charset.h"

namespace dolv {
namespace {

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
      {"UTF-8, CJK",
       Charset::Utf8,
       {"\u6771\u4eac\u3068\u65e5\u672c"},
       {{'/', "\u65e5\u672c", 1, 10, 6}, {'F', "\u65e5", 1, 10, 3}}},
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
      {"Windows-1252",
       Charset::Cp1252,
       {"c\x9cur, C\x8cUR, \x9f"},
       {{'F', "C\u0152UR", 1, 1, 4}, {'3', nullptr, 1, 7, 4}, {'f', "\u00ff", 1, 13, 1}}},
      {"Latin-1",
       Charset::Latin1,
       {"caf\xe9 CAF\xc9 \xff"},
       {{'F', "CAF\u00c9", 1, 1, 4}, {'3', nullptr, 1, 6, 4}, {'F', "\u0178", 0, 0, 0}}},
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
      {Charset::Cp437, '/', "Gda\u0144sk", "Gdask"}, {Charset::Cp437, 'f', "c\u0153ur", "Currency"},
      {Charset::Cp437, 'F', "KRAK\u00d3W", "KRAKW"}, {Charset::Latin1, 'F', "c\u0153ur", "cur"},
      {Charset::Cp1252, '/', "\u65e5x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    t.viewer.search = SearchState{};
    t.loadLines({c.line, c.line});
    t.viewer.document.charset = c.charset;
    run({{c.action, c.typed, 0, 0}, {'3', nullptr, 0, 0}, {'9', nullptr, 0, 0}});
    EXPECT_EQ(shownRow(t, 2),
              std::string("String \"") + (c.action == '/' ? c.typed : t.viewer.search.searchText) + "\" not found");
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
       {'F', "Y", 0, 0},         // y diaeresis is no Y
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

// The cells of the text rows in the found-text colours, as "row:column".
std::vector<std::string> foundCells(const TestViewer& t) {
  std::vector<std::string> cells;
  const std::uint8_t found = t.viewer.settings.colours.found().attribute;
  for (int r = 2; r < t.viewer.console.rows(); ++r)
    for (int c = 1; c <= kScreenColumns; ++c)
      if (t.viewer.console.readCell(r, c).attribute == found)
        cells.push_back(std::to_string(r) + ":" + std::to_string(c));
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
        if (t.viewer.console.readCell(r, c).attribute == attribute)
          cells.push_back(std::to_string(r) + ":" + std::to_string(c));
    return cells;
  };
  act('F', "the");
  redraw(t);
  EXPECT_EQ(cellsIn(colours.found().attribute), (std::vector<std::string>{"2:4", "2:5", "2:6"}));
  EXPECT_EQ(cellsIn(other),
            (std::vector<std::string>{"4:1", "4:2", "4:3", "4:5", "4:6", "4:7", "22:1", "22:2", "22:3"}));
  act('/', "zzz");
  redraw(t);
  redraw(t);
  EXPECT_EQ(cellsIn(colours.found().attribute), std::vector<std::string>{});
  EXPECT_EQ(cellsIn(other), std::vector<std::string>{});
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
  // The text area's width, not the first version's 80 columns.
  t.viewer.console.setScreenSize(25, 100);
  t.loadLines({accents + "KRAK\u00d3W"});
  act('F', "KRAK\u00d3W");
  EXPECT_EQ(t.viewer.view.leftColumn, 7);
  t.viewer.console.setScreenSize(25, 120);
  act('F', "KRAK\u00d3W");
  EXPECT_EQ(t.viewer.view.leftColumn, 1);
}

}  // namespace
}  // namespace dolv
