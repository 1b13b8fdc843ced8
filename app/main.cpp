// dolv: the viewer of the document attached to its own program file.
#include <csignal>

#include "app/run.h"
#include "platform/tty_terminal.h"
#include "platform/posix_file_system.h"
#include "platform/posix_system.h"

int main(int argc, char** argv) {
  // A file-size limit must give "File too large" on a copy, not end the viewer.
  std::signal(SIGXFSZ, SIG_IGN);
  dolv::PosixSystem system(argc, argv);
  dolv::PosixFileSystem fs;
  dolv::TtyTerminal terminal;
  dolv::Viewer viewer(terminal, fs, system);
  return dolv::runViewer(viewer);
}
