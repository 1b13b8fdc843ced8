// One run of the viewer: the platform it runs on, the console, the document
// and every record of the run. Tests build as many viewers as they like over
// the fakes; nothing of a run lives in globals.
#pragma once

#include "config/settings.h"
#include "document/document.h"
#include "platform/file_system.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "screen/console.h"
#include "screen/view_state.h"

namespace dolv {

struct Viewer {
  Viewer(Terminal& t, FileSystem& f, System& s) : terminal(t), fs(f), system(s), console(t, s) {}
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  Terminal& terminal;
  FileSystem& fs;
  System& system;
  Console console;

  Document document;
  ViewState view;
  SearchState search;
  MarkRange marks;
  RunValues run;
  Settings settings;
};

}  // namespace dolv
