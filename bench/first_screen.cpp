// Time from spawn to the first screen, more finely than run_bench.py can:
// each program runs in a pseudo-terminal of 80 x 25 (TERM=xterm-256color,
// LANG=C.UTF-8), the time is that of the last byte before the output pauses
// for 30 ms, and the programs take turns, so a busy moment costs each alike.
//
//   dolv_first_screen [--all] RUNS PROGRAM [ARG]... [-- PROGRAM [ARG]...]...
//
// --all prints every time (ms, sorted) after each program's name instead of
// the summary; run_bench.py reads that.
// A program named less is left with "q", every other with Esc.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reads what `fd` sends until it pauses for `quietMs` (or ends).
Clock::time_point drain(int fd, int firstWaitMs, int quietMs, std::size_t* bytes) {
  char buffer[65536];
  Clock::time_point last = Clock::now();
  int wait = firstWaitMs;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, wait) <= 0) return last;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return last;
    *bytes += static_cast<std::size_t>(n);
    last = Clock::now();
    wait = quietMs;
  }
}

double firstScreenMs(std::vector<char*> argv) {
  const bool isLess = std::strstr(argv[0], "less") != nullptr;
  argv.push_back(nullptr);
  int master = -1;
  winsize size{25, 80, 0, 0};
  const Clock::time_point start = Clock::now();
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (pid == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  std::size_t bytes = 0;
  Clock::time_point shown = drain(master, 2000, 30, &bytes);
  const char* quit = isLess ? "q" : "\x1b";
  ssize_t ignored = ::write(master, quit, 1);
  (void)ignored;
  drain(master, 300, 200, &bytes);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  if (bytes < 1000) {
    std::fprintf(stderr, "dolv_first_screen: %s showed no screen\n", argv[0]);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(shown - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
  const int first = all ? 2 : 1;
  const int runs = argc < first + 2 ? 0 : static_cast<int>(std::strtol(argv[first], nullptr, 10));
  if (runs < 1) {
    std::fprintf(stderr, "usage: dolv_first_screen [--all] RUNS PROGRAM [ARG]... [-- PROGRAM [ARG]...]...\n");
    return 2;
  }
  std::vector<std::vector<char*>> programs(1);
  for (int i = first + 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) programs.emplace_back();
    else programs.back().push_back(argv[i]);
  }
  std::vector<std::vector<double>> times(programs.size());
  for (int r = 0; r < runs; ++r)
    for (std::size_t p = 0; p < programs.size(); ++p)
      if (!programs[p].empty()) times[p].push_back(firstScreenMs(programs[p]));
  for (std::size_t p = 0; p < programs.size(); ++p) {
    if (times[p].empty()) continue;
    auto& t = times[p];
    std::sort(t.begin(), t.end());
    if (all) {
      std::printf("%s", programs[p][0]);
      for (double v : t) std::printf(" %.3f", v);
      std::printf("\n");
      continue;
    }
    std::printf("%-24s median %.2f ms  quartiles %.2f-%.2f  min %.2f\n", programs[p][0], t[t.size() / 2],
                t[t.size() / 4], t[t.size() * 3 / 4], t.front());
  }
  return 0;
}
