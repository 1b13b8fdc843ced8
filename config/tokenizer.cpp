/*
 * Cuts tokens off the front of a view that shrinks with each pass, until it is empty or slot 20 is
 * filled. A pass takes a "(", a quoted run or a plain word. It leaves the rest starting at a
 * non-blank, because the next pass decides by the first character.
 */
#include "config/tokenizer.h"

#include <algorithm>

namespace dolv {
namespace {

std::string_view trimLeadingBlanks(std::string_view s) {
  auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : s.substr(first);
}

std::string_view trimBlanks(std::string_view s) {
  s = trimLeadingBlanks(s);
  auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : s.substr(0, last + 1);
}

}  // namespace

TokenList tokenize(std::string_view source, int* slotsUsed) {
  TokenList slots;
  std::string_view rest = trimBlanks(source);
  int k = 1;
  while (k <= kTokenSlots && !rest.empty()) {
    const char first = rest[0];
    if (first == '(') {
      slots[k++] = "(";
      rest = trimLeadingBlanks(rest.substr(1));
      continue;
    }
    if (first == '"' || first == '\'') {
      auto close = rest.find(first, 1);
      // Without a matching quote the text is cut as a plain word that keeps its quote character.
      if (close != std::string_view::npos) {
        slots[k++] = std::string(rest.substr(1, close - 1));
        // The character after the closing quote is taken as the separator.
        rest = close + 2 < rest.size() ? trimLeadingBlanks(rest.substr(close + 2)) : std::string_view{};
        continue;
      }
    }
    std::string_view word;
    auto blank = rest.find(' ');
    if (blank == std::string_view::npos) {
      word = rest;
      rest = {};
    } else {
      word = rest.substr(0, blank);
      rest = trimLeadingBlanks(rest.substr(blank + 1));
    }
    int closing = 0;
    // The size test keeps a lone ")" as the word itself, so "))" fills two slots.
    while (word.size() > 1 && word.back() == ')') {
      word.remove_suffix(1);
      ++closing;
    }
    slots[k++] = std::string(word);
    for (; closing > 0; --closing) {
      if (k <= kTokenSlots) slots[k] = ")";
      ++k;  // a ")" past the last slot is dropped
    }
  }
  slots[0] = std::string(rest);
  // Dropped parentheses still advance k: "x)))" in slot 20 leaves it at 24, reported as 20.
  if (slotsUsed) *slotsUsed = std::min(k - 1, kTokenSlots);
  return slots;
}

}  // namespace dolv
