// dolv: the viewer of the document attached to its own program file.
#include <cxxabi.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

#include "app/run.h"
#include "platform/posix_file_system.h"
#include "platform/posix_system.h"
#include "terminal/tty_terminal.h"

namespace {

void say(const char* text) { (void)!::write(2, text, std::strlen(text)); }

}  // namespace

// What ends the program on an exception nothing catches (none is caught on
// purpose: running out of memory, a fault). The C++ library's own handler
// says the same but first turns the type's name into source form, and with
// it comes the library's whole demangler into the static viewer; this one
// gives the name as the compiler writes it.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  static bool terminating = false;
  if (terminating) {
    say("terminate called recursively\n");
    std::abort();
  }
  terminating = true;
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) {
    say("terminate called without an active exception\n");
    std::abort();
  }
  const char* name = type->name();
  say("terminate called after throwing an instance of '");
  say(name + (*name == '*'));
  say("'\n");
  try {
    throw;
  } catch (const std::exception& e) {
    say("  what():  ");
    say(e.what());
    say("\n");
  } catch (...) {
  }
  std::abort();
}
}  // namespace __gnu_cxx

int main(int argc, char** argv) {
  // A file-size limit must give "File too large" on a copy, not end the viewer.
  std::signal(SIGXFSZ, SIG_IGN);
  dolv::PosixSystem system(argc, argv);
  dolv::PosixFileSystem fs;
  dolv::TtyTerminal terminal;
  dolv::Viewer viewer(terminal, fs, system);
  return dolv::runViewer(viewer);
}
