#include "screen/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake_terminal.h"
#include "text/cp437.h"

namespace dolv {
namespace {

constexpr const char* kTemplate = "==\\                                          \\ Line #####:##### Col ####:####===";
constexpr const char* kDatedTemplate =
    "==\\                           \\ \\            \\ Line #####:##### Col ####:####===";

// The status line as a screen `width` columns wide shows it.
std::string shownAt(const char* printTemplate, bool dated, const std::vector<std::int64_t>& numbers, int width) {
  FakeSystem system;
  FakeTerminal terminal{system};
  Console console{terminal, system};
  console.setScreenSize(2, width);
  std::vector<FormatValue> values{std::string_view("Release notes of the year")};
  if (dated) values.emplace_back(std::string_view("04/14/19 20:55"));
  for (std::int64_t n : numbers) values.emplace_back(n);
  console.moveCursor(2, 1);
  if (statusFits(printTemplate, values, width)) {
    console.printFormatted(printTemplate, values);
  } else {
    const FittedStatus fitted = fitStatusTemplate(printTemplate, values, width);
    console.printFormatted(fitted.printTemplate, fitted.values);
  }
  std::string row;
  for (int c = 1; c <= width; ++c) row += static_cast<char>(unicodeToCp437(console.readCell(2, c).character));
  EXPECT_EQ(console.readCell(1, 1).character, U' ') << "the status line ran on into the next row";
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

std::vector<std::int64_t> numbersIn(const std::string& row) {
  std::vector<std::int64_t> numbers;
  for (std::size_t i = 0; i < row.size();) {
    if (row[i] < '0' || row[i] > '9') {
      ++i;
      continue;
    }
    std::int64_t n = 0;
    for (; i < row.size() && row[i] >= '0' && row[i] <= '9'; ++i) n = n * 10 + (row[i] - '0');
    numbers.push_back(n);
  }
  return numbers;
}

TEST(StatusLine, FitsAsItIsAtEightyColumns) {
  EXPECT_EQ(shownAt(kTemplate, false, {12, 300, 1, 80}, 80),
            "==Release notes of the year                    Line    12:  300 Col    1:  80===");
  EXPECT_EQ(shownAt(kDatedTemplate, true, {12, 300, 1, 80}, 200),
            "==Release notes of the year     04/14/19 20:55 Line    12:  300 Col    1:  80===");
}

// Whatever the width and the numbers (up to 8 digits), the four numbers are
// shown whole and in order; what gives way comes before them: the date, then
// the title, then the frame, and only then the words.
TEST(StatusLine, NumbersStayWholeOnEveryWidth) {
  const std::vector<std::int64_t> small{12, 300, 1, 80};
  const std::vector<std::int64_t> large{12345678, 16000000, 1234567, 99999999};
  for (const char* t : {kTemplate, kDatedTemplate}) {
    const bool dated = t == kDatedTemplate;
    for (const auto& numbers : {small, large}) {
      for (int width : {200, 80, 79, 60, 40, 33, 25, 20, 16}) {
        SCOPED_TRACE(std::string(dated ? "dated, " : "") + std::to_string(numbers[0]) + " at " +
                     std::to_string(width));
        const std::string row = shownAt(t, dated, numbers, width);
        const int needed = numbers == large ? 38 : 15;  // the digits, the colons and one blank
        if (width >= needed) {
          EXPECT_LE(row.size(), static_cast<std::size_t>(width));
          EXPECT_EQ(numbersIn(row), dated && row.find("04/14") != std::string::npos
                                        ? (std::vector<std::int64_t>{4, 14, 19, 20, 55, numbers[0], numbers[1],
                                                                     numbers[2], numbers[3]})
                                        : numbers)
              << row;
        }
        if (width >= 60) {
          EXPECT_EQ(row.substr(0, 9), "==Release") << row;  // the title gives way last
        }
        // The date is shown whole or not at all: cut, it would read as other numbers.
        if (dated && row.find("04/14") != std::string::npos) {
          EXPECT_NE(row.find("04/14/19 20:55"), std::string::npos) << row;
        }
      }
    }
  }
  EXPECT_EQ(shownAt(kTemplate, false, {12, 300, 1, 80}, 40), "==Rele Line    12:  300 Col    1:  80===");
  EXPECT_EQ(shownAt(kTemplate, false, {12345678, 16000000, 1234567, 99999999}, 40),
            "L 12345678:16000000 C 1234567:99999999");
  EXPECT_EQ(shownAt(kTemplate, false, {12, 300, 1, 80}, 16), "L 12:300 C 1:80");
}

}  // namespace
}  // namespace dolv
