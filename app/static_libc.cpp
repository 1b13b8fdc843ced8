// Two C library entry points of the statically linked viewer, each giving what
// the C library's own gives this program, without what the own pulls in. The
// names are the C library's and the linker's, reserved to them.
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

void say(const char* text) { (void)!::write(2, text, std::strlen(text)); }

}  // namespace

// A failed assertion, in the C library's words. Its own formats them with
// the wide-character printf, a sizeable part of the static viewer
// (bench/README.md has the figure), for the start-up code's checks alone;
// and translates them, which never applies here: the viewer sets no locale.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" void __assert_fail(const char* assertion, const char* file, unsigned int line,
                              const char* function) noexcept {
  char digits[16];
  char* at = digits + sizeof digits;
  *--at = '\0';
  do {
    *--at = static_cast<char>('0' + line % 10);
    line /= 10;
  } while (line > 0);
  say(program_invocation_short_name);
  say(": ");
  say(file);
  say(":");
  say(at);
  say(": ");
  if (function) {
    say(function);
    say(": ");
  }
  say("Assertion `");
  say(assertion);
  say("' failed.\n");
  std::abort();
}

// The terminfo library only asks for the locale's name (the viewer sets no
// locale: the terminal decides UTF-8 from the environment's names alone), and
// a program that never set one is in "C". The link routes the library's calls
// here (--wrap), so the C library's locale loader stays out of the program.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" char* __wrap_setlocale(int /*category*/, const char* name) noexcept {
  static char c[] = "C";
  if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return c;
  return nullptr;
}
