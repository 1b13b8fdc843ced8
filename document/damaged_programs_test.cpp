// Damaged program files, generated from two small valid ones (an MZ viewer
// and an ELF viewer with a glyph block, a logo and three lines attached): every
// truncation, every length, count, header and index field set to boundary
// values, every byte of the appended header changed, fields swapped, the MZ
// page pairs and the ELF header and table fields. Each goes through the real
// reader over a file that checks every read; each must be refused with one
// line or accepted, and an accepted one is then read line by line and as a
// whole. Nothing may read outside the file or ask for more bytes than the
// file could hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/block_layout.h"
#include "document/block_writer.h"
#include "document/container.h"
#include "document/document_testing.h"
#include "document/document.h"
#include "document/image_end.h"
#include "document/image_testing.h"
#include "document/record_check.h"
#include "platform/file_system.h"

namespace dolv {
namespace {

using testing::ProgramImage;

// What the checked file saw: the first read that broke the rules.
struct ReadLog {
  std::string violation;
  int reads = 0;
};

// An in-memory program file that records any read starting past its end or
// asking for more than a fixed buffer or the whole file could ever need (the
// reader allocates what it asks for, so an absurd count is an allocation
// driven by a damaged field).
class CheckedFile : public RandomAccessFile {
 public:
  CheckedFile(std::string bytes, std::shared_ptr<ReadLog> log) : bytes_(std::move(bytes)), log_(std::move(log)) {}

  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    ++log_->reads;
    const std::uint64_t limit = std::max<std::uint64_t>(bytes_.size(), kTextPieceBytes);
    if (log_->violation.empty() && offset > bytes_.size())
      log_->violation = "read at " + std::to_string(offset) + " past the end " + std::to_string(bytes_.size());
    if (log_->violation.empty() && count > limit)
      log_->violation = "read of " + std::to_string(count) + " bytes from a file of " + std::to_string(bytes_.size());
    if (offset >= bytes_.size()) return std::size_t{0};
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset));
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
  }
  std::uint64_t size() override { return bytes_.size(); }

 private:
  std::string bytes_;
  std::shared_ptr<ReadLog> log_;
};

struct Outcome {
  bool accepted = false;
  std::uint64_t imageEnd = 0;
  int lineCount = 0;
};

// Reads one variant and checks everything that must hold whatever the damage.
// Returns what the reader decided, for the checks of each family.
Outcome readVariant(const std::string& name, const std::string& bytes) {
  auto log = std::make_shared<ReadLog>();
  Document doc;
  auto result = readAttached(std::make_unique<CheckedFile>(bytes, log), doc);
  Outcome outcome;
  if (!result.ok()) {
    const std::string& reason = result.error();
    EXPECT_FALSE(reason.empty()) << name;
    EXPECT_LT(reason.size(), 160u) << name << ": " << reason;
    for (char c : reason)
      if (static_cast<unsigned char>(c) < 32) {
        ADD_FAILURE() << name << ": the reason holds a control character: " << reason;
        break;
      }
    EXPECT_FALSE(doc.programFile) << name;
    EXPECT_EQ(doc.lineCount, 0) << name;
    // The index is read in place: a refused one leaves no entry behind.
    EXPECT_TRUE(doc.lineIndex.empty()) << name;
  } else {
    outcome.accepted = true;
    outcome.imageEnd = result->imageEnd;
    outcome.lineCount = doc.lineCount;
    const std::int64_t size = static_cast<std::int64_t>(bytes.size());
    EXPECT_LT(result->imageEnd, bytes.size()) << name;
    EXPECT_GE(doc.lineCount, 0) << name;
    EXPECT_LE(doc.lineCount, kMaxLines) << name;
    EXPECT_GE(doc.textStart, 0) << name;
    EXPECT_LE(doc.textStart, size) << name;
    EXPECT_EQ(doc.lineIndex.size(), static_cast<std::size_t>(doc.lineCount) + 1) << name;
    // Every line as the screen and the copy read it.
    for (int line = 1; line <= doc.lineCount; ++line) {
      std::int32_t length = lineLength(doc, line);
      EXPECT_GE(length, 0) << name << " line " << line;
      EXPECT_LE(length, size) << name << " line " << line;
      std::string got = readStretch(doc, lineStart(doc, line), length);
      EXPECT_LE(got.size(), static_cast<std::size_t>(std::max(length, 0))) << name;
      fetchTextWindow(doc, lineStart(doc, line));
      EXPECT_LE(doc.textWindow.size(), static_cast<std::size_t>(kWindowBytes)) << name;
    }
    std::size_t written = 0;
    EXPECT_TRUE(writeDocumentText(doc,
                                  [&](std::string_view piece) {
                                    written += piece.size();
                                    return true;
                                  })
                    .ok())
        << name;
    // A first-form text runs to the end of the file, a second-form one as far as its record says.
    EXPECT_EQ(written, doc.textBytes >= 0 ? static_cast<std::size_t>(doc.textBytes)
                                          : bytes.size() - static_cast<std::size_t>(doc.textStart))
        << name;
  }
  EXPECT_EQ(log->violation, "") << name;
  return outcome;
}

// The two valid programs the damage starts from.
ProgramImage withBlocks(std::string image) {
  ProgramImage p = testing::withLines({"alpha", "be", "gamma delta"});
  p.image = std::move(image);
  p.glyphs = std::string("\x01\x01\xDD" "0123456789abcdef" "X", 20);
  p.logo = std::string("\0\x1Fhi!", 5);
  return p;
}

ProgramImage mzProgram() { return withBlocks(testing::mzImage(600)); }

// ELF64: two segments, a section table at the end of the image with a
// PROGBITS section and a NOBITS one whose offset lies far past the file.
constexpr std::uint64_t kElfPhoff = 64, kElfShoff = 512, kElfImageSize = 640;
ProgramImage elfProgram() {
  testing::Elf64 e;
  e.size = kElfImageSize;
  e.phoff = kElfPhoff;
  e.segments = {{0, 400}, {400, 100}};
  e.shoff = kElfShoff;
  e.sections = {{1, 64, 100}, {8, 100000, 4096}};
  return withBlocks(testing::elfImage(e));
}

struct Base {
  const char* name;
  ProgramImage program;
};

std::vector<Base> bases() { return {{"mz", mzProgram()}, {"elf", elfProgram()}}; }

void putLE(std::string& s, std::uint64_t at, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) s[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
}
std::uint64_t getLE(const std::string& s, std::uint64_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint64_t{static_cast<unsigned char>(s[at + i])} << (8 * i);
  return v;
}

struct Field {
  std::string name;
  std::uint64_t at;
  int width;
};

// The fields of the appended part.
std::vector<Field> appendedFields(const ProgramImage& p) {
  const std::uint64_t m = p.image.size(), b3 = p.block3();
  std::vector<Field> f = {
      {"block 1 length", m, 4},         {"glyph T", m + 4, 1},       {"glyph G", m + 5, 1},
      {"glyph code", m + 6, 1},         {"block 2 length", p.block2(), 4},
      {"logo first byte", p.block2() + 4, 1},                        {"logo last byte", b3 - 1, 1},
      {"block 3 length", b3, 4},        {"line count", b3 + 4, 2},   {"longest line", b3 + 6, 4},
      {"terminator", b3 + 10, 2},       {"terminator byte 1", b3 + 10, 1}, {"terminator byte 2", b3 + 11, 1},
  };
  for (std::size_t k = 0; k < p.offsets.size(); ++k) f.push_back({"E[" + std::to_string(k) + "]", b3 + 12 + 4 * k, 4});
  return f;
}

// Boundary values for a field at `at` in a file of `size` bytes whose image
// ends at `m`, in the field's own width (wider values are cut to it).
std::vector<std::uint64_t> boundaryValues(std::uint64_t size, std::uint64_t m, std::uint64_t at, std::uint64_t now,
                                          int width) {
  std::vector<std::uint64_t> v = {0, 1, 2, 3, 4, 5, 11, 12, 13, 16, 255, 0x7F, 0x80};
  if (width >= 2) {
    for (std::uint64_t x : {0x7FFFull, 0x8000ull, 0xFFFFull, 0xFFFEull, 15999ull, 16000ull, 16001ull}) v.push_back(x);
  }
  if (width >= 4) {
    for (std::int64_t x : {std::int64_t{-1}, std::int64_t{-4}, std::int64_t{-5}, std::int64_t{INT32_MIN},
                           std::int64_t{INT32_MIN} + 1, std::int64_t{INT32_MAX}, std::int64_t{INT32_MAX} - 3,
                           std::int64_t{0x10000}, std::int64_t{1} << 29})
      v.push_back(static_cast<std::uint64_t>(x));
    for (std::uint64_t x : {size - m, size - m + 1, size - m - 1, size - at, size - at + 1, size - at - 1, size,
                            size + 1, size - 1})
      v.push_back(x);
  }
  v.push_back(now + 1);
  v.push_back(now - 1);
  const std::uint64_t mask = width == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width)) - 1;
  for (auto& x : v) x &= mask;
  return v;
}

TEST(DamagedPrograms, BothStartingPointsAreRead) {
  for (const Base& b : bases()) {
    Outcome o = readVariant(b.name, b.program.bytes());
    EXPECT_TRUE(o.accepted) << b.name;
    EXPECT_EQ(o.imageEnd, b.program.image.size()) << b.name;
    EXPECT_EQ(o.lineCount, 3) << b.name;
  }
}

// A file cut anywhere is refused (at the image end: no document), except
// that the last line may lose its line end and is then read whole, or lose
// all of itself, the file ending right after the line before (it shows empty).
TEST(DamagedPrograms, EveryTruncation) {
  int variants = 0;
  for (const Base& b : bases()) {
    const std::string whole = b.program.bytes();
    const std::size_t lastLineAt = b.program.lastLineAt();
    for (std::size_t length = 0; length < whole.size(); ++length, ++variants) {
      const std::string name = std::string(b.name) + " cut to " + std::to_string(length);
      Outcome o = readVariant(name, whole.substr(0, length));
      EXPECT_EQ(o.accepted, length + 2 >= whole.size() || length == lastLineAt) << name;
    }
  }
  std::cout << variants << " truncations\n";
}

TEST(DamagedPrograms, BlockHeaderAndIndexFieldsAtBoundaryValues) {
  int variants = 0;
  for (const Base& b : bases()) {
    const std::string whole = b.program.bytes();
    for (const Field& f : appendedFields(b.program)) {
      for (std::uint64_t value :
           boundaryValues(whole.size(), b.program.image.size(), f.at, getLE(whole, f.at, f.width), f.width)) {
        std::string bytes = whole;
        putLE(bytes, f.at, value, f.width);
        readVariant(std::string(b.name) + " " + f.name + " = " + std::to_string(value), bytes);
        ++variants;
      }
      // Each half of a 4-byte field on its own, as a 2-byte field.
      if (f.width == 4)
        for (int half = 0; half < 2; ++half)
          for (std::uint64_t value : {0x0000ull, 0xFFFFull, 0x7FFFull, 0x8000ull}) {
            std::string bytes = whole;
            putLE(bytes, f.at + 2 * half, value, 2);
            readVariant(std::string(b.name) + " " + f.name + " half " + std::to_string(half) + " = " +
                            std::to_string(value),
                        bytes);
            ++variants;
          }
    }
  }
  std::cout << variants << " field variants\n";
}

// Every byte of the appended blocks, and every 2- and 4-byte window however
// aligned, set to values that break lengths and counts.
TEST(DamagedPrograms, EveryAppendedHeaderPosition) {
  int variants = 0;
  for (const Base& b : bases()) {
    const std::string whole = b.program.bytes();
    const std::uint64_t from = b.program.image.size(), to = b.program.textStart();
    for (std::uint64_t at = from; at < to; ++at) {
      const auto original = static_cast<unsigned char>(whole[at]);
      for (unsigned value : {0x00u, 0xFFu, 0x80u, 0x7Fu, original ^ 1u}) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(value);
        readVariant(std::string(b.name) + " byte " + std::to_string(at) + " = " + std::to_string(value), bytes);
        ++variants;
      }
      for (int width : {2, 4}) {
        if (at + width > whole.size()) continue;
        const std::uint64_t size = whole.size();
        for (std::uint64_t value : {std::uint64_t{0}, ~std::uint64_t{0}, std::uint64_t{0x80000000},
                                    std::uint64_t{0x7FFFFFFF}, size - from, size - at}) {
          std::string bytes = whole;
          putLE(bytes, at, value, width);
          readVariant(std::string(b.name) + " " + std::to_string(width) + " bytes at " + std::to_string(at) + " = " +
                          std::to_string(value & ((std::uint64_t{1} << (8 * width)) - 1)),
                      bytes);
          ++variants;
        }
      }
    }
  }
  std::cout << variants << " position variants\n";
}

TEST(DamagedPrograms, SwappedFields) {
  int variants = 0;
  for (const Base& b : bases()) {
    const std::string whole = b.program.bytes();
    std::vector<Field> wide;
    for (const Field& f : appendedFields(b.program))
      if (f.width == 4) wide.push_back(f);
    for (std::size_t i = 0; i < wide.size(); ++i)
      for (std::size_t j = i + 1; j < wide.size(); ++j) {
        std::string bytes = whole;
        std::uint64_t a = getLE(whole, wide[i].at, 4), c = getLE(whole, wide[j].at, 4);
        putLE(bytes, wide[i].at, c, 4);
        putLE(bytes, wide[j].at, a, 4);
        readVariant(std::string(b.name) + " " + wide[i].name + " swapped with " + wide[j].name, bytes);
        ++variants;
      }
  }
  std::cout << variants << " swaps\n";
}

// The MZ rule: B bytes in the last of P pages. An image end inside the file
// is where the reader looks for block 1; one past the file, or P = 0 with
// B > 0, is refused.
TEST(DamagedPrograms, MzPagePairs) {
  const ProgramImage p = mzProgram();
  const std::string whole = p.bytes();
  const std::uint64_t size = whole.size();
  int variants = 0;
  const std::uint16_t lastBytes[] = {0, 1, 2, 88, 89, 87, 255, 511, 512, 513, 600, 1023, 1024, 0x7FFF, 0xFFFF};
  const std::uint16_t pages[] = {0, 1, 2, 3, 4, 0x7FFF, 0xFFFF};
  for (std::uint16_t b : lastBytes)
    for (std::uint16_t pg : pages) {
      std::string bytes = whole;
      putLE(bytes, 2, b, 2);
      putLE(bytes, 4, pg, 2);
      const std::string name = "MZ B=" + std::to_string(b) + " P=" + std::to_string(pg);
      Outcome o = readVariant(name, bytes);
      const std::int64_t m = mzLoadModuleSize(b, pg);
      if (m < 0 || static_cast<std::uint64_t>(m) >= size) {
        EXPECT_FALSE(o.accepted) << name;
      }
      if (o.accepted) {
        EXPECT_EQ(o.imageEnd, static_cast<std::uint64_t>(m)) << name;
      }
      if (m == static_cast<std::int64_t>(p.image.size())) {
        EXPECT_TRUE(o.accepted) << name;
      }
      ++variants;
    }
  std::cout << variants << " MZ page pairs\n";
}

// ELF64 header fields, program header and section header fields.
TEST(DamagedPrograms, ElfHeaderAndTableFields) {
  const ProgramImage p = elfProgram();
  const std::string whole = p.bytes();
  const std::uint64_t size = whole.size(), m = kElfImageSize;
  const std::uint64_t wideValues[] = {0,
                                      1,
                                      63,
                                      64,
                                      65,
                                      m - 1,
                                      m,
                                      m + 1,
                                      size - 1,
                                      size,
                                      size + 1,
                                      0xFFFFFF,
                                      0xFFFFFFFFull,
                                      0x100000000ull,
                                      0x7FFFFFFFFFFFFFFFull,
                                      0x8000000000000000ull,
                                      ~std::uint64_t{0},
                                      ~std::uint64_t{0} - 15,
                                      ~std::uint64_t{0} - 255};
  const std::uint64_t shortValues[] = {0, 1, 2, 3, 0x34, 0x38, 0x39, 0x3F, 0x40, 0x41, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
  const std::uint64_t typeValues[] = {0, 1, 6, 7, 8, 9, 0xFFFFFFFF};
  const std::uint64_t byteValues[] = {0, 1, 2, 3, 0xFF};
  std::vector<Field> fields = {{"e_phoff", 32, 8},    {"e_shoff", 40, 8},    {"e_ehsize", 52, 2},
                               {"e_phentsize", 54, 2}, {"e_phnum", 56, 2},    {"e_shentsize", 58, 2},
                               {"e_shnum", 60, 2},     {"e_shstrndx", 62, 2}, {"class", 4, 1},
                               {"data", 5, 1}};
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t at = kElfPhoff + 56 * i;
    fields.push_back({"p_type " + std::to_string(i), at, 4});
    fields.push_back({"p_offset " + std::to_string(i), at + 8, 8});
    fields.push_back({"p_filesz " + std::to_string(i), at + 32, 8});
  }
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t at = kElfShoff + 64 * i;
    fields.push_back({"sh_type " + std::to_string(i), at + 4, 4});
    fields.push_back({"sh_offset " + std::to_string(i), at + 24, 8});
    fields.push_back({"sh_size " + std::to_string(i), at + 32, 8});
    fields.push_back({"sh_info " + std::to_string(i), at + 44, 4});
  }
  int variants = 0;
  auto run = [&](const std::string& name, const std::string& bytes) {
    Outcome o = readVariant(name, bytes);
    if (o.accepted) {
      EXPECT_LT(o.imageEnd, size) << name;
    }
    ++variants;
  };
  for (const Field& f : fields) {
    std::vector<std::uint64_t> values;
    if (f.width == 8) values.assign(std::begin(wideValues), std::end(wideValues));
    if (f.width == 2) values.assign(std::begin(shortValues), std::end(shortValues));
    if (f.width == 1) values.assign(std::begin(byteValues), std::end(byteValues));
    if (f.width == 4) {
      values.assign(std::begin(typeValues), std::end(typeValues));
      for (std::uint64_t x : {2ull, 3ull, 0xFFFFull, 0x10000ull}) values.push_back(x);
    }
    for (std::uint64_t value : values) {
      std::string bytes = whole;
      putLE(bytes, f.at, value, f.width);
      run("ELF " + f.name + " = " + std::to_string(value), bytes);
    }
  }
  // Extended numbering: a zero e_shnum takes the count from section 0's
  // sh_size, an e_phnum of 0xFFFF from its sh_info.
  for (std::uint64_t count : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3},
                              std::uint64_t{0xFFFF}, std::uint64_t{0x100000000}, ~std::uint64_t{0}}) {
    std::string bytes = whole;
    putLE(bytes, 60, 0, 2);
    putLE(bytes, kElfShoff + 32, count, 8);
    run("ELF e_shnum = 0, section 0 sh_size = " + std::to_string(count), bytes);
    bytes = whole;
    putLE(bytes, 56, 0xFFFF, 2);
    putLE(bytes, kElfShoff + 44, count, 4);
    run("ELF e_phnum = 0xFFFF, section 0 sh_info = " + std::to_string(count & 0xFFFFFFFF), bytes);
  }
  // Entry sizes and counts together, whose product could overflow.
  for (std::uint64_t entry : {std::uint64_t{1}, std::uint64_t{56}, std::uint64_t{64}, std::uint64_t{0xFFFF}})
    for (std::uint64_t count : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{0xFFFE}, std::uint64_t{0xFFFF}}) {
      std::string bytes = whole;
      putLE(bytes, 54, entry, 2);
      putLE(bytes, 56, count, 2);
      run("ELF e_phentsize = " + std::to_string(entry) + ", e_phnum = " + std::to_string(count), bytes);
      bytes = whole;
      putLE(bytes, 58, entry, 2);
      putLE(bytes, 60, count, 2);
      run("ELF e_shentsize = " + std::to_string(entry) + ", e_shnum = " + std::to_string(count), bytes);
    }
  // The offsets of the two tables exchanged, and each set to the other's.
  {
    std::string bytes = whole;
    putLE(bytes, 32, kElfShoff, 8);
    putLE(bytes, 40, kElfPhoff, 8);
    run("ELF e_phoff and e_shoff swapped", bytes);
    bytes = whole;
    putLE(bytes, 32, kElfShoff, 8);
    run("ELF e_phoff = e_shoff", bytes);
    bytes = whole;
    putLE(bytes, 40, kElfPhoff, 8);
    run("ELF e_shoff = e_phoff", bytes);
  }
  std::cout << variants << " ELF variants\n";
}

// The second form: the same images and blocks, then the record, a text of
// CR LF, LF and CR line ends without a final one, its padding and its index.
struct SecondForm {
  std::string bytes;
  std::uint64_t record = 0;  // where block 3, the record, starts
};

SecondForm secondForm(const ProgramImage& p) {
  DocumentRecord r;
  r.longestLine = 11;
  r.hasHash = true;
  for (std::size_t i = 0; i < r.hash.size(); ++i) r.hash[i] = static_cast<std::uint8_t>(0xA0 + i);
  const std::string blocks = p.bytes().substr(0, p.block3());
  return {blocks + recordProgramTail("alpha\r\nbe\ngamma\rdelta", r, p.block3()), p.block3()};
}

void resealed(std::string& bytes, std::uint64_t record) {
  putLE(bytes, record + layout::kRecordCheckAt, recordCheck(bytes.data() + record), 4);
}

// Every bit of the record flipped is refused before anything is shown: each
// field is either checked against the others and the file (the length, the
// form, the line count and the text bytes against the index's place and its
// last entry, the flags against the hash) or vouched for by the record's
// check alone (the charset, the tab width, the widest line, the logo's
// charset, which says UTF-8 only of a logo that is). The named fields at
// boundary values, with the check made again to match them (a writer that
// got a field wrong), are refused or read safely; those the file vouches
// for are refused.
TEST(DamagedPrograms, SecondFormRecord) {
  int variants = 0;
  for (const Base& b : bases()) {
    const SecondForm f = secondForm(b.program);
    ASSERT_TRUE(readVariant(std::string(b.name) + " second form", f.bytes).accepted) << b.name;
    for (std::uint64_t at = f.record; at < f.record + layout::kRecordHeaderBytes; ++at)
      for (int bit = 0; bit < 8; ++bit, ++variants) {
        std::string bytes = f.bytes;
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
        const std::string name = std::string(b.name) + " record byte " + std::to_string(at - f.record) + " bit " +
                                 std::to_string(bit);
        EXPECT_FALSE(readVariant(name, bytes).accepted) << name;
      }
    const struct {
      const char* name;
      int at, width;
      bool crossChecked;
    } fields[] = {{"length", 0, 4, true},         {"mark", 4, 2, false},     {"form", 6, 2, true},
                  {"line count", 8, 4, true},     {"longest line", 12, 4, false},
                  {"text bytes", 16, 4, true},    {"charset", 20, 1, false}, {"tab width", 21, 1, false},
                  {"flags", 22, 1, true},         {"logo charset", 23, 1, false}};
    const std::uint64_t size = f.bytes.size();
    for (const auto& field : fields) {
      const std::uint64_t at = f.record + static_cast<std::uint64_t>(field.at);
      const std::uint64_t now = getLE(f.bytes, at, field.width);
      for (std::uint64_t value : boundaryValues(size, b.program.image.size(), at, now, field.width)) {
        if (value == now) continue;
        std::string bytes = f.bytes;
        putLE(bytes, at, value, field.width);
        resealed(bytes, f.record);
        const std::string name = std::string(b.name) + " record " + field.name + " = " + std::to_string(value);
        const Outcome o = readVariant(name, bytes);
        if (field.crossChecked) {
          EXPECT_FALSE(o.accepted) << name;
        }
        ++variants;
      }
    }
    // Every cut, and a byte more at the end: the index ends the file.
    for (std::size_t length = f.record; length < size; ++length, ++variants)
      EXPECT_FALSE(readVariant(std::string(b.name) + " second form cut to " + std::to_string(length),
                               f.bytes.substr(0, length))
                       .accepted)
          << length;
    EXPECT_FALSE(readVariant(std::string(b.name) + " second form and a byte", f.bytes + '\0').accepted);
  }
  std::cout << variants << " second-form variants\n";
}

}  // namespace
}  // namespace dolv
