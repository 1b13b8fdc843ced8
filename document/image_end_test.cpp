#include "document/image_end.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "document/image_testing.h"
#include "platform/fake_file_system.h"

namespace dolv {
namespace {

using testing::Elf64;
using testing::elfImage;

constexpr std::uint32_t kProgbits = 1, kNobits = 8, kNull = 0;

Result<std::uint64_t> endOf(const std::string& bytes) {
  FakeFileSystem fs;
  fs.addFile("/f", bytes);
  auto file = fs.openRead("/f");
  return imageEnd(**file);
}

TEST(ImageEnd, MzRule) {
  EXPECT_EQ(mzLoadModuleSize(0, 181), 92672);
  EXPECT_EQ(mzLoadModuleSize(1, 2), 513);
  EXPECT_EQ(mzLoadModuleSize(0, 0), 0);
  EXPECT_LT(mzLoadModuleSize(7, 0), 0);
  std::string mz = testing::mzImage(513) + "tail";
  EXPECT_EQ(*endOf(mz), 513u);
  mz[4] = 0, mz[2] = 7;  // a last page without pages
  EXPECT_EQ(endOf(mz).error(), "the MZ header is damaged (a last page without pages)");
  EXPECT_EQ(endOf(std::string("MZ\0", 3)).error(), "the MZ header is cut short");
}

TEST(ImageEnd, ElfLayouts) {
  const struct {
    const char* name;
    Elf64 elf;
    std::uint64_t end;
  } cases[] = {
      // Segments only, no section table: the largest segment end.
      {"no section table", {2000, 64, 0, {{0, 800}, {1200, 300}}, {}}, 1500},
      // A section table near the start, as Go lays it out: the sections past
      // it decide the end, not the table.
      {"section table near the start", {4000, 64, 400, {{0, 300}}, {{kNull, 0, 0}, {kProgbits, 600, 2000}}}, 2600},
      // Sections after the section table (the patchelf layout).
      {"sections after the table", {4000, 64, 1000, {{0, 900}}, {{kNull, 0, 0}, {kProgbits, 1500, 700}}}, 2200},
      // The section table last, as a linker writes it.
      {"table last", {4000, 64, 3000, {{0, 2500}}, {{kNull, 0, 0}, {kProgbits, 100, 2800}}}, 3128},
      // NOBITS sections hold no bytes; their offsets may lie past the end.
      {"nobits past the end", {4000, 64, 2000, {{0, 1000}}, {{kNull, 0, 0}, {kNobits, 1u << 30, 1u << 30}}}, 2128},
      {"header only", {64, 64, 0, {}, {}}, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = elfImage(c.elf) + "attached blocks";
    auto end = endOf(bytes);
    ASSERT_TRUE(end.ok()) << end.error();
    EXPECT_EQ(*end, c.end);
  }
}

TEST(ImageEnd, ExtendedNumbering) {
  Elf64 elf{4000, 64, 1000, {{0, 500}}, {{kNull, 0, 3, 1}, {kProgbits, 1500, 100}, {kProgbits, 1700, 1000}}};
  elf.shnumField = 0;       // the count lives in section 0's size
  elf.phnumField = 0xFFFF;  // and the segment count in its info
  auto end = endOf(elfImage(elf));
  ASSERT_TRUE(end.ok()) << end.error();
  EXPECT_EQ(*end, 2700u);
}

TEST(ImageEnd, RefusesDamagedElf) {
  const std::uint64_t kWrap = ~std::uint64_t{0} - 10;
  const struct {
    const char* name;
    Elf64 elf;
    const char* reason;
  } cases[] = {
      {"segment past the end", {2000, 64, 0, {{0, 2001}}, {}}, "segment 0 runs past the end of the file"},
      {"segment offset wrapping", {2000, 64, 0, {{kWrap, 100}}, {}}, "segment 0 runs past the end of the file"},
      {"segment size wrapping", {2000, 64, 0, {{100, kWrap}}, {}}, "segment 0 runs past the end of the file"},
      {"section past the end", {2000, 64, 1000, {}, {{kNull, 0, 0}, {kProgbits, 1900, 200}}},
       "section 1 runs past the end of the file"},
      {"section wrapping", {2000, 64, 1000, {}, {{kNull, 0, 0}, {kProgbits, 8, kWrap}}},
       "section 1 runs past the end of the file"},
      {"section table past the end", {2000, 64, 1990, {}, {{kNull, 0, 0}}},
       "the section header table runs past the end of the file"},
      {"program table wrapping", {2000, kWrap, 0, {{0, 10}}, {}},
       "the program header table runs past the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = elfImage(c.elf);
    if (bytes.size() > c.elf.size) bytes.resize(c.elf.size);
    EXPECT_EQ(endOf(bytes).error(), std::string("the program file's ELF headers are damaged (") + c.reason + ")");
  }
}

TEST(ImageEnd, RefusesBadElfHeaders) {
  std::string elf = elfImage({200, 64, 0, {{0, 100}}, {}});
  std::string badClass = elf;
  badClass[4] = 3;
  EXPECT_EQ(endOf(badClass).error(), "the program file's ELF headers are damaged (unknown ELF class)");
  EXPECT_EQ(endOf(elf.substr(0, 40)).error(), "the program file's ELF headers are damaged (the ELF header is cut short)");
  std::string smallEntries = elf;
  smallEntries[54] = 20;
  EXPECT_EQ(endOf(smallEntries).error(),
            "the program file's ELF headers are damaged (program header entries are too small)");
  EXPECT_EQ(endOf("#!/bin/sh\n").error(), "not an executable this viewer knows (neither ELF nor MZ)");
  EXPECT_FALSE(endOf("").ok());
}

TEST(ImageEnd, EveryTruncationOfAnElfIsRefused) {
  std::string elf = elfImage({3000, 64, 2000, {{0, 1000}}, {{kNull, 0, 0}, {kProgbits, 1000, 900}}});
  ASSERT_EQ(*endOf(elf), 2128u);
  for (std::size_t length = 0; length < 2128; ++length) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(endOf(elf.substr(0, length)).ok());
  }
}

// Real executables end where their image ends: this test program (with its
// debug sections and section table last) and the system's shell.
TEST(ImageEnd, RealExecutablesEndAtTheirSize) {
  for (const char* path : {"/proc/self/exe", "/bin/sh", "/usr/bin/env"}) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto end = endOf(bytes);
    ASSERT_TRUE(end.ok()) << end.error();
    EXPECT_EQ(*end, bytes.size());
  }
}

}  // namespace
}  // namespace dolv
