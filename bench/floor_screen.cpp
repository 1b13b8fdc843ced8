// The floor of the first screen: a static program that reads 6000 bytes of
// the document at OFFSET and shows its first 23 lines as one screen (the
// alternate screen, clear, the lines, a status row) with keys read one at a
// time, then waits for a key.
//
//   dolv_floor_screen FILE OFFSET
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  static char text[6000];
  const ssize_t n = ::pread(fd, text, sizeof text, std::strtoll(argv[2], nullptr, 10));
  static char screen[8192];
  std::size_t out = 0;
  auto put = [&](std::string_view s) {
    std::copy(s.begin(), s.end(), screen + out);
    out += s.size();
  };
  put("\x1b[?1049h\x1b[H\x1b[2J\x1b[2;1H");
  int lines = 0;
  std::size_t column = 0;
  for (ssize_t i = 0; i < n && lines < 23; ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\n') {
      put("\r\n");
      ++lines;
      column = 0;
    } else if (column++ < 80) {
      screen[out++] = text[i];
    }
  }
  put("\x1b[25;1H\x1b[7m");
  for (int i = 0; i < 80; ++i) screen[out++] = ' ';
  put("\x1b[m");
  // Keys one at a time, as a full-screen program takes them.
  termios mode;
  const bool terminal = ::tcgetattr(0, &mode) == 0;
  termios raw = mode;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  if (terminal) ::tcsetattr(0, TCSANOW, &raw);
  (void)!::write(1, screen, out);
  char key;
  (void)!::read(0, &key, 1);
  (void)!::write(1, "\x1b[?1049l", 8);
  if (terminal) ::tcsetattr(0, TCSANOW, &mode);
  return 0;
}
