#include "terminal/capability.h"

#include <term.h>

// term.h defines macros named after capabilities; none may leak below.
#undef lines
#undef columns
#undef newline

namespace dolv {

namespace {

void appendNumber(std::string& out, int n) {
  char digits[12];
  int length = 0;
  unsigned v = n < 0 ? 0u : static_cast<unsigned>(n);
  do {
    digits[length++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (length) out += digits[--length];
}

// The ECMA-48 forms most terminals describe themselves with, expanded here
// without the terminfo interpreter: "ESC [ p1+1 ; p2+1 final" (cursor
// address, scroll region) and "ESC [ p1 final".
enum class Form { Other, TwoParameters, OneParameter };

Form formOf(const std::string& format, char* final) {
  if (format.size() == 16 && format.compare(0, 15, "\x1b[%i%p1%d;%p2%d") == 0) {
    *final = format[15];
    return Form::TwoParameters;
  }
  if (format.size() == 8 && format.compare(0, 6, "\x1b[%p1%") == 0 && format[6] == 'd') {
    *final = format[7];
    return Form::OneParameter;
  }
  return Form::Other;
}

}  // namespace

// Appends the expanded format to `out`, as the writer sends it.
void appendExpanded(std::string& out, const std::string& format, int p1, int p2) {
  char final = 0;
  switch (formOf(format, &final)) {
    case Form::TwoParameters:
      out += "\x1b[";
      // A cursor address may leave out a column of 1, and then a row of 1.
      if (final != 'H' || p1 || p2) appendNumber(out, p1 + 1);
      if (final != 'H' || p2) {
        out += ';';
        appendNumber(out, p2 + 1);
      }
      out += final;
      return;
    case Form::OneParameter:
      out += "\x1b[";
      if (p1 != 1) appendNumber(out, p1);
      out += final;
      return;
    case Form::Other:
      break;
  }
  out += expandCapability(format, p1, p2);
}

std::string expand(const std::string& format, int p1, int p2) {
  std::string out;
  appendExpanded(out, format, p1, p2);
  return out;
}

// The parameters of a lone SGR sequence ("\E[33m" gives "33"); empty when
// the string is something else.
std::string sgrParameters(const std::string& s) {
  if (s.size() < 4 || s.compare(0, 2, "\x1b[") != 0 || s.back() != 'm') return {};
  std::string p = s.substr(2, s.size() - 3);
  if (p.find_first_not_of("0123456789;") != std::string::npos) return {};
  return p;
}

bool resetsWholeRegion(const std::string& scrollRegion) {
  char final = 0;
  return formOf(scrollRegion, &final) == Form::TwoParameters && final == 'r';
}

std::string withoutPadding(std::string_view capability) {
  std::string out;
  out.reserve(capability.size());
  for (std::size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      std::size_t end = capability.find('>', i + 2);
      if (end != std::string_view::npos &&
          capability.substr(i + 2, end - i - 2).find_first_not_of("0123456789.*/") == std::string_view::npos &&
          end > i + 2) {
        i = end;
        continue;
      }
    }
    out += capability[i];
  }
  return out;
}

std::string expandCapability(const std::string& format, int p1, int p2) {
  if (format.empty()) return {};
  const char* s = ::tiparm(format.c_str(), p1, p2);
  return s ? std::string(s) : std::string();
}

}  // namespace dolv
