// dolv: the viewer of the document attached to its own program file.
#include "app/run.h"
#include "platform/ncurses_terminal.h"
#include "platform/posix_file_system.h"
#include "platform/posix_system.h"

int main(int argc, char** argv) {
  dolv::PosixSystem system(argc, argv);
  dolv::PosixFileSystem fs;
  dolv::NcursesTerminal terminal;
  dolv::Viewer viewer(terminal, fs, system);
  return dolv::runViewer(viewer);
}
