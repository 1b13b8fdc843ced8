#include "platform/tty_terminal.h"

#include <gtest/gtest.h>

namespace dolv {
namespace {

TEST(LocaleNamesUtf8, TheFirstSetVariableNamesTheCodeset) {
  struct Case {
    const char *lcAll, *lcCtype, *lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "en_US.Utf_8", true},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, "en_US", false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "en_US.UTF-16", false},
      {nullptr, nullptr, "en_US.@utf8", false},  // "utf8" is the modifier, not the codeset
      {"C", nullptr, "C.UTF-8", false},          // LC_ALL overrides
      {"", "C.UTF-8", "C", true},                // an empty one counts as not set
      {nullptr, "POSIX", "C.UTF-8", false},      // LC_CTYPE before LANG
      {"", "", "en_GB.UTF-8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(localeNamesUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8);
  }
}

}  // namespace
}  // namespace dolv
