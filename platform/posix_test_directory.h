// Test support: a fresh directory on the real disk for each test of the
// real file system, with small helpers to put, read and list its files.
// Only tests include this.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"

namespace dolv {

namespace test_hooks {
// While set, the file system makes no unnamed files (O_TMPFILE), as some do
// not (posix_file_system_test.cpp intercepts the open).
extern bool gNoUnnamedFiles;
}  // namespace test_hooks

class PosixTestDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dolv-fs-test.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::all, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void put(const std::string& name, const std::string& text, mode_t mode = 0644) {
    std::ofstream(path(name), std::ios::binary) << text;
    ::chmod(path(name).c_str(), mode);
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The names in the directory, so a left-over temporary file shows.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  Result<void> writeAll(const std::string& target, OpenMode mode, const std::string& bytes) {
    auto out = files_.openOutput(target, mode);
    if (!out) return fail(out.error());
    if (auto w = (*out)->write(bytes); !w) return w;
    return (*out)->commit();
  }

  // Runs `body` with the file size limited to `limit` bytes and SIGXFSZ
  // ignored, so a write past it fails with EFBIG as on a full disk.
  template <typename F>
  void withFileSizeLimit(rlim_t limit, F body) {
    struct rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = limit;
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    body();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
  }

  std::string dir_;
  PosixFileSystem files_;
};

}  // namespace dolv
