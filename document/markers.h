// The identity markers and the stored default option string: fixed-width
// fields that occur exactly once in the viewer's executable, so dolv-attach
// can find them and patch them in place. They are read at run time from the
// program's own memory image, so a field patched in the file takes effect.
//
//   "<0>=<<" + 8 characters + ">>"    document name ("DOLV" + blanks unpatched)
//   "<1>=<<" + 30 characters + ">>"   title (blanks unpatched)
//   "<2>=<<" + 14 characters + ">>"   date (blanks unpatched)
//   ">>>>" + 25 characters + "<<<<"   default option string
#pragma once

#include <string>

namespace dolv {

inline constexpr int kNameWidth = 8;
inline constexpr int kTitleWidth = 30;
inline constexpr int kDateWidth = 14;
inline constexpr int kDefaultOptionsWidth = 25;

struct IdentityMarkers {
  std::string name;            // the whole field value, blanks included (8 characters)
  std::string title;           // 30 characters
  std::string date;            // 14 characters
  std::string defaultOptions;  // the text between ">>>>" and "<<<<" (25 characters)
};

// The fields as the running program holds them.
IdentityMarkers readIdentityMarkers();

}  // namespace dolv
