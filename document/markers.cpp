#include "document/markers.h"

namespace dolv {
namespace {

// Offsets of the values inside the fields: behind the 6-character prefix of a
// marker, behind the 4-character opening of the option string.
constexpr int kMarkerValueAt = 6;
constexpr int kOptionsValueAt = 4;

// Volatile reads: the compiler may not fold the initial contents into the
// code, so the bytes dolv-attach patches in the file are the bytes read here.
template <std::size_t N>
std::string readField(const volatile char (&field)[N], int at, int width) {
  std::string value;
  value.reserve(width);
  for (int i = 0; i < width; ++i) value.push_back(field[at + i]);
  return value;
}

}  // namespace
}  // namespace dolv

// The four fields, each the only copy of its text in the executable: nothing
// else in the viewer spells their prefixes, so dolv-attach finds each exactly
// once. They are writable data (not constants) with external linkage and
// marked used, so they are neither merged with other strings nor dropped.
extern "C" {
[[gnu::used]] volatile char dolv_name_marker[] = "<0>=<<DOLV    >>";
[[gnu::used]] volatile char dolv_title_marker[] = "<1>=<<                              >>";
[[gnu::used]] volatile char dolv_date_marker[] = "<2>=<<              >>";
[[gnu::used]] volatile char dolv_default_options[] = ">>>>/-MONO /PLPT1: /DOS . ***<<<<";
}

static_assert(sizeof dolv_name_marker == 6 + dolv::kNameWidth + 2 + 1);
static_assert(sizeof dolv_title_marker == 6 + dolv::kTitleWidth + 2 + 1);
static_assert(sizeof dolv_date_marker == 6 + dolv::kDateWidth + 2 + 1);
static_assert(sizeof dolv_default_options == 4 + dolv::kDefaultOptionsWidth + 4 + 1);

namespace dolv {

IdentityMarkers readIdentityMarkers() {
  IdentityMarkers m;
  m.name = readField(dolv_name_marker, kMarkerValueAt, kNameWidth);
  m.title = readField(dolv_title_marker, kMarkerValueAt, kTitleWidth);
  m.date = readField(dolv_date_marker, kMarkerValueAt, kDateWidth);
  m.defaultOptions = readField(dolv_default_options, kOptionsValueAt, kDefaultOptionsWidth);
  return m;
}

}  // namespace dolv
