/*
 * Checks which slots tokenize() fills for a given text, what it leaves in slot 0 and the slot
 * count it reports. The table covers how text is split; the second test fills the list to its end,
 * where text is left over and split-off parentheses are dropped. used() turns the list into a
 * plain vector, so a case names just the tokens it expects.
 */
#include "config/tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace dolv {
namespace {

// Slots 1 to 20 up to the last one used.
std::vector<std::string> used(const TokenList& slots) {
  // Only trailing empty slots are cut; an empty quoted token before a filled one still counts, as
  // in {"", "x"}.
  int last = kTokenSlots;
  while (last > 0 && slots[last].empty()) --last;
  return std::vector<std::string>(slots.begin() + 1, slots.begin() + last + 1);
}

using Tokens = std::vector<std::string>;

TEST(Tokenizer, SplitsAtBlanksParenthesesAndQuotes) {
  const struct {
    const char* name;
    const char* source;
    Tokens tokens;
  } cases[] = {
      {"blanks", "  /MONO   /DOS  ", {"/MONO", "/DOS"}},
      {"tabs are ordinary", "/A\t/B /C", {"/A\t/B", "/C"}},
      {"parentheses", "(a b)", {"(", "a", "b", ")"}},
      {"quoted parentheses stay one token", "\"(a b)\"", {"(a b)"}},
      {"closing parentheses split off", "x)) y", {"x", ")", ")", "y"}},
      {"a lone closing parenthesis", ") ))", {")", ")", ")"}},
      {"opening parenthesis glued to a word", "((a", {"(", "(", "a"}},
      {"double quotes", "\"/TITLE=Two Words\" /Q", {"/TITLE=Two Words", "/Q"}},
      {"apostrophes", "'a \"b' c", {"a \"b", "c"}},
      {"the character after the closing quote is skipped", "\"ab\"cd ef", {"ab", "d", "ef"}},
      {"closing quote at the very end", "x \"a b\"", {"x", "a b"}},
      {"an unclosed quote is an ordinary character", "\"ab cd", {"\"ab", "cd"}},
      {"quotes count only at a token's start", "/TITLE=\"a b\"", {"/TITLE=\"a", "b\""}},
      {"an empty quoted token takes a slot", "\"\" x", {"", "x"}},
      {"a quoted token ending in ) keeps it", "\"x)\"", {"x)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TokenList slots = tokenize(c.source);
    EXPECT_EQ(used(slots), c.tokens);
    // Nothing may be left over when the text fits into the slots.
    EXPECT_EQ(slots[0], "");
  }
}

TEST(Tokenizer, KeepsToTwentySlots) {
  std::string source;
  for (int i = 1; i <= 23; ++i) source += 't' + std::to_string(i) + ' ';
  int usedSlots = 0;
  TokenList slots = tokenize(source, &usedSlots);
  EXPECT_EQ(slots[20], "t20");
  EXPECT_EQ(slots[0], "t21 t22 t23");  // the rest after slot 20
  EXPECT_EQ(usedSlots, 20);

  // Split-off parentheses that would need slot 21 or later are dropped;
  // nothing is written past the list.
  source.clear();
  for (int i = 1; i <= 19; ++i) source += "t ";
  // Nineteen tokens put x in slot 20, so its three parentheses are dropped while y goes to slot 0.
  slots = tokenize(source + "x))) y", &usedSlots);
  EXPECT_EQ(slots[19], "t");
  EXPECT_EQ(slots[20], "x");
  EXPECT_EQ(slots[0], "y");
  EXPECT_EQ(usedSlots, 20);

  slots = tokenize(source + "a (b", &usedSlots);
  // Leftover text stays uncut: the "(" is not split from b.
  EXPECT_EQ(slots[20], "a");
  EXPECT_EQ(slots[0], "(b");

  slots = tokenize("", &usedSlots);
  EXPECT_EQ(usedSlots, 0);
  EXPECT_EQ(used(slots), Tokens{});
}

}  // namespace
}  // namespace dolv
