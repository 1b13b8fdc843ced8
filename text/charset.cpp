/*
 * Turns Charset values into names by switch and names back into values by a table search, where
 * each name charsetOptionName gives is also in the table and so reads back as the same value.
 */
#include "text/charset.h"

#include <cctype>

namespace dolv::text {
namespace {

struct Name {
  std::string_view name;
  Charset charset;
};

// Entries must be in lower case, because the search lowers only the name it is given.
constexpr Name kNames[] = {
    {"utf-8", Charset::Utf8},         {"utf8", Charset::Utf8},         {"cp1252", Charset::Cp1252},
    {"windows-1252", Charset::Cp1252}, {"latin1", Charset::Latin1},     {"latin-1", Charset::Latin1},
    {"iso-8859-1", Charset::Latin1},   {"cp437", Charset::Cp437},       {"437", Charset::Cp437},
    {"ibm437", Charset::Cp437},
};

}  // namespace

std::string_view charsetName(Charset charset) {
  switch (charset) {
    case Charset::Utf8: return "UTF-8";
    case Charset::Cp1252: return "Windows-1252";
    case Charset::Latin1: return "Latin-1";
    case Charset::Cp437: break;
  }
  return "code page 437";
}

std::string_view charsetOptionName(Charset charset) {
  switch (charset) {
    case Charset::Utf8: return "utf-8";
    case Charset::Cp1252: return "cp1252";
    case Charset::Latin1: return "latin1";
    case Charset::Cp437: break;
  }
  return "cp437";
}

std::optional<Charset> charsetFromName(std::string_view name) {
  for (const Name& n : kNames) {
    // Equal lengths keep n.name[i] in range below and stop a prefix such as "cp43" from matching.
    if (n.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(name[i])) == n.name[i];
    if (same) return n.charset;
  }
  return std::nullopt;
}

}  // namespace dolv::text
