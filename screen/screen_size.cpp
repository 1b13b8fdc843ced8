#include "screen/screen_size.h"

namespace dolv {

void selectLargestMode(Console& console, ViewState& view) {
  if (console.vgaPresent()) {
    view.pageLines = 45;
  } else if (console.egaPresent()) {
    view.pageLines = 38;
  } else {
    view.pageLines = 20;
  }
  console.setScreenRows(view.pageLines + 5);
}

void toggleScreenSize(Console& console, ViewState& view) {
  if (view.pageLines > 20) {
    view.pageLines = 20;
    console.setScreenRows(25);
  } else {
    selectLargestMode(console, view);
  }
}

}  // namespace dolv
