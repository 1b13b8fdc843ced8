/*
 * Checks that each field is read at its full width, blanks included, from a program whose fields
 * are unpatched.
 */
#include "document/markers.h"

#include <gtest/gtest.h>

namespace dolv {
namespace {

TEST(IdentityMarkers, UnpatchedValues) {
  IdentityMarkers m = readIdentityMarkers();
  EXPECT_EQ(m.name, "DOLV    ");
  EXPECT_EQ(m.title, std::string(30, ' '));
  EXPECT_EQ(m.date, std::string(14, ' '));
  EXPECT_EQ(m.defaultOptions, "/-MONO /PLPT1: /DOS . ***");
}

}  // namespace
}  // namespace dolv
