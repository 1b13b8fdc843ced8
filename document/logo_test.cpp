/*
 * Feeds hand-written byte sequences to the parser and checks the reported problem, the number of
 * runs and how attribute bytes are told apart from the NULs that start a run.
 */
#include "document/logo.h"

#include <gtest/gtest.h>

namespace dolv {
namespace {

// Built from a list because a string made from a plain literal would stop at its first NUL.
std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s.push_back(static_cast<char>(c));
  return s;
}

TEST(Logo, SplitsIntoRuns) {
  // The closing pair 0, 0x07 has nothing behind it and still counts as a run, with empty text.
  Logo logo = parseLogo(bytes({0, 0x1F, 'H', 'i', '\r', '\n', 0, 0x4E, '!', 0, 0x07}));
  ASSERT_EQ(logo.problem, LogoProblem::None);
  ASSERT_EQ(logo.runs.size(), 3u);
  EXPECT_EQ(logo.runs[0].attribute, 0x1F);
  EXPECT_EQ(logo.runs[0].text, "Hi\r\n");
  EXPECT_EQ(logo.runs[1].attribute, 0x4E);
  EXPECT_EQ(logo.runs[1].text, "!");
  EXPECT_EQ(logo.runs[2].attribute, 0x07);
  EXPECT_EQ(logo.runs[2].text, "");
}

TEST(Logo, TwoBytesAreOneEmptyRun) {
  Logo logo = parseLogo(bytes({0, 0x9C}));
  ASSERT_EQ(logo.problem, LogoProblem::None);
  ASSERT_EQ(logo.runs.size(), 1u);
  EXPECT_EQ(logo.runs[0].attribute, 0x9C);
  EXPECT_EQ(logo.runs[0].text, "");
}

// The first byte is checked before the last, so 'x' followed by NUL reports the missing colour and
// not the NUL at the end.
TEST(Logo, Malformed) {
  const struct {
    const char* name;
    std::string content;
    LogoProblem problem;
  } cases[] = {
      {"no initial colour", "plain text", LogoProblem::NoInitialColour},
      {"no initial colour, ends in NUL", bytes({'x', 0}), LogoProblem::NoInitialColour},
      {"NUL alone", bytes({0}), LogoProblem::EndsInNul},
      {"last byte NUL", bytes({0, 7, 'a', 'b', 0}), LogoProblem::EndsInNul},
      {"two NULs at the end", bytes({0, 7, 'a', 0, 0}), LogoProblem::EndsInNul},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Logo logo = parseLogo(c.content);
    EXPECT_EQ(logo.problem, c.problem);
    EXPECT_TRUE(logo.runs.empty());
  }
}

TEST(Logo, NulAsAttributeIsAnAttribute) {
  // Each pair of NULs is a run start followed by attribute 0, so six bytes make two runs, "a" and
  // "b".
  Logo logo = parseLogo(bytes({0, 0, 'a', 0, 0, 'b'}));
  ASSERT_EQ(logo.problem, LogoProblem::None);
  ASSERT_EQ(logo.runs.size(), 2u);
  EXPECT_EQ(logo.runs[1].text, "b");
}

}  // namespace
}  // namespace dolv
