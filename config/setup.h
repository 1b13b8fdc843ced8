// Configuration set-up: defaults, the combined option string from every
// source, its tokens applied in order, then the colour finishing. It either
// returns with a complete settings record or ends in the usage screen.
#pragma once

#include <optional>

#include "config/settings.h"
#include "document/markers.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "screen/console.h"
#include "screen/view_state.h"

namespace dolv {

struct ConfigContext {
  Console& console;
  System& system;
  FileSystem& fs;
  Settings& settings;
  ViewState& view;
  RunValues& run;
  const IdentityMarkers& markers;
};

// Returns the exit status when the program must end now (after the usage
// screen: 255, or 0 after Esc at its pause); nothing when the viewer goes on.
std::optional<int> configurationSetup(ConfigContext& context);

}  // namespace dolv
