// The floors the viewer's figures are measured against, each the least work
// that any program doing the same job must do:
//
//   dolv_floors search FILE OFFSET WORD   read FILE from OFFSET in 128 KB and in
//                                         1 MB blocks (the faster counts) and
//                                         look for WORD in each (memmem,
//                                         so a hit across two blocks is lost:
//                                         the floor is for a search with no hit);
//                                         prints the time in ms
//   dolv_floor_screen FILE OFFSET         (a separate, static program) one read
//                                         of 6000 bytes at OFFSET, one screen of
//                                         its first 23 lines, then waits for a key
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5 || std::strcmp(argv[1], "search") != 0) {
    std::fprintf(stderr, "usage: dolv_floors search FILE OFFSET WORD\n");
    return 2;
  }
  const int fd = ::open(argv[2], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[2]);
    return 1;
  }
  const std::size_t length = std::strlen(argv[4]);
  // Blocks of 128 KB (they stay in the cache between the read and the
  // search) and of 1 MB (fewer reads): the faster counts.
  double best = 0;
  long hits = 0;
  for (std::size_t size : {std::size_t{128} << 10, std::size_t{1} << 20}) {
    const auto begin = std::chrono::steady_clock::now();
    std::vector<char> block(size);
    off_t offset = std::strtoll(argv[3], nullptr, 10);
    hits = 0;
    while (true) {
      const ssize_t n = ::pread(fd, block.data(), block.size(), offset);
      if (n <= 0) break;
      if (::memmem(block.data(), static_cast<std::size_t>(n), argv[4], length)) ++hits;
      offset += n;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (best == 0 || ms < best) best = ms;
  }
  ::close(fd);
  std::printf("%.3f %ld\n", best, hits);
  return 0;
}
