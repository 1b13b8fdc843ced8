#include "config/control_string.h"

#include <gtest/gtest.h>

namespace dolv {
namespace {

TEST(ControlString, DecodesHexRunsDecimalEscapesAndNull) {
  using namespace std::string_literals;
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"&H1B45", "\x1b" "E"},
      {"&h1b45", "\x1b" "E"},
      {"&H1B E", "\x1b" "E"},
      {"&H1BE", "\x1b" "E"},
      {"&H1B&H45", "\x1b" "E"},
      {"Sample &H12", "Sample \x12"},
      {"\\027E", "\x1b" "E"},
      {"\\27E", "\\27E"},
      {"&H1", "1"},
      {"&H", ""},
      {"NULL", ""},
      {"null", ""},
      {"&H4E554C4C", ""},
      {"", ""},
      {"abc", "abc"},
      {"&H00\\000", "\0\0"s},
      {"&H1B\\069", "\x1b" "E"},  // a decimal escape inside a run keeps the run going
      {"&H1B\\06945", "\x1b" "EE"},
      {"&HFF", "\xff"},
      {"&H1Bxyz", "\x1b" "xyz"},
      {"NULLS", "NULLS"},
      // Above 255 no byte fits: the four characters stay plain text.
      {"\\999", "\\999"},
      {"&H1B\\300", "\x1b\\300"},
      {"a\\256b", "a\\256b"},
      {"\\", "\\"},
      {"\\12", "\\12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(decodeControlString(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace dolv
