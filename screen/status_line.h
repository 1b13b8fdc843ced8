// The status line at any width. Its print template fills 80 columns with
// number fields of five and four places; a row narrower than the template,
// or a number wider than its field, would cut the numbers at the row's end.
// The template is fitted instead: number fields widen to their numbers, and
// what comes before the numbers gives way (the title, then the date, then
// the frame), then the frame after them and the words between them, so the
// numbers stay whole down to a row of about their own width.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"

namespace dolv {

struct FittedStatus {
  std::string printTemplate;
  std::vector<FormatValue> values;  // the caller's values, less those of fields left out
};

// Whether `printTemplate` shows `values` whole in `width` columns as it is.
bool statusFits(std::string_view printTemplate, std::span<const FormatValue> values, int width);
// `printTemplate` and `values` as printFormatted takes them, fitted to
// `width` columns; unchanged when they fit as they are.
FittedStatus fitStatusTemplate(std::string_view printTemplate, std::span<const FormatValue> values, int width);

}  // namespace dolv
