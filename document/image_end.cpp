#include "document/image_end.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "document/document.h"
#include "platform/file_system.h"

namespace dolv {
namespace {

constexpr std::uint32_t kShtNull = 0;
constexpr std::uint32_t kShtNobits = 8;
constexpr std::uint32_t kPnXnum = 0xFFFF;

Error elfDamaged(const std::string& what) { return fail("the program file's ELF headers are damaged (" + what + ")"); }

// off + len within size, without the sum ever wrapping.
bool fits(std::uint64_t off, std::uint64_t len, std::uint64_t size) { return off <= size && len <= size - off; }

// A table read from the file, into memory not first filled with zeros.
using Table = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

// Reads exactly `count` bytes at `offset`; a short read is an error here, since
// every caller has already checked that the stretch lies inside the file.
Result<Table> readExact(RandomAccessFile& file, std::uint64_t offset, std::size_t count) {
  Table bytes(count);
  std::size_t done = 0;
  // readAt may deliver fewer bytes than asked for, so the loop continues from where the last read
  // stopped.
  while (done < count) {
    auto got = file.readAt(offset + done, bytes.data() + done, count - done);
    if (!got.ok()) return fail(got.error());
    if (*got == 0) return elfDamaged("the file ended while its tables were read");
    done += *got;
  }
  return bytes;
}

// Decodes 2, 4 or 8-byte unsigned fields in either byte order. It keeps only a pointer, so the
// buffer must outlive it, and it checks no bounds: callers make sure beforehand that the entry is
// large enough.
class Fields {
 public:
  Fields(const unsigned char* base, bool bigEndian) : base_(base), big_(bigEndian) {}
  std::uint64_t get(std::size_t at, int width) const {
    // A field in the host's byte order is one load: every start reads the
    // program's own tables, some hundred fields, and only a test's program
    // has the other order.
    if (big_ == (std::endian::native == std::endian::big)) {
      switch (width) {
        case 2:
          return load<std::uint16_t>(at);
        case 4:
          return load<std::uint32_t>(at);
        case 8:
          return load<std::uint64_t>(at);
      }
    }
    // Builds the value byte by byte. For the bytes 12 34 (hex) and width 2, big-endian shifts are
    // 8 then 0, giving 0x1234; little-endian shifts are 0 then 8, giving 0x3412.
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i) {
      int shift = big_ ? 8 * (width - 1 - i) : 8 * i;
      v |= std::uint64_t{base_[at + i]} << shift;
    }
    return v;
  }

 private:
  template <typename T>
  std::uint64_t load(std::size_t at) const {
    T v;
    // memcpy because a field's address need not be aligned for T; entry sizes come from the file
    // and may be odd.
    std::memcpy(&v, base_ + at, sizeof v);
    return v;
  }

  const unsigned char* base_;
  bool big_;
};

struct ElfShape {
  int word;  // 4 or 8
  std::size_t headerBytes, phdrBytes, shdrBytes;
  std::size_t phoffAt, shoffAt, ehsizeAt;
  std::size_t pOffsetAt, pFileszAt;
  std::size_t shOffsetAt, shSizeAt, shInfoAt;
};

constexpr ElfShape kElf32{4, 52, 32, 40, 28, 32, 40, 4, 16, 16, 20, 28};
constexpr ElfShape kElf64{8, 64, 56, 64, 32, 40, 52, 8, 32, 24, 32, 44};
// A section's type field, at the same place in both classes.
constexpr std::size_t kShTypeAt = 4;

// One of the two header tables: `count` entries of `entrySize` bytes at
// `offset`, each placing a stretch of the file (its offset and size fields).
struct HeaderTable {
  const char* name;   // in reasons: "program header" or "section header"
  const char* entry;  // "segment" or "section"
  std::uint64_t offset, count, entrySize;
  std::size_t entryBytes;  // what an entry must hold at least
  std::size_t offsetAt, sizeAt;
  bool sections;  // NULL and NOBITS sections place no bytes
};

// The end of table `t` and of every stretch its entries place, or `end` when
// that lies further; the table and each stretch must lie in the file.
Result<std::uint64_t> coveredEnd(RandomAccessFile& file, std::uint64_t size, const HeaderTable& t, int word, bool big,
                                 std::uint64_t end) {
  if (t.count == 0) return end;
  if (t.entrySize < t.entryBytes) return elfDamaged(std::string(t.name) + " entries are too small");
  if (t.offset > size || t.count > (size - t.offset) / t.entrySize)
    return elfDamaged("the " + std::string(t.name) + " table runs past the end of the file");
  auto table = readExact(file, t.offset, t.count * t.entrySize);
  if (!table.ok()) return fail(table.error());
  end = std::max(end, t.offset + t.count * t.entrySize);
  for (std::uint64_t i = 0; i < t.count; ++i) {
    Fields e(table->data() + i * t.entrySize, big);
    if (t.sections) {
      // NOBITS sections hold no file bytes; their offsets may lie anywhere.
      auto type = e.get(kShTypeAt, 4);
      if (type == kShtNull || type == kShtNobits) continue;
    }
    std::uint64_t off = e.get(t.offsetAt, word), len = e.get(t.sizeAt, word);
    if (!fits(off, len, size))
      return elfDamaged(std::string(t.entry) + " " + std::to_string(i) + " runs past the end of the file");
    end = std::max(end, off + len);
  }
  return end;
}

Result<std::uint64_t> elfImageEnd(RandomAccessFile& file, std::uint64_t size, const unsigned char* ident,
                                  std::size_t identBytes) {
  if (identBytes < 16) return elfDamaged("the ELF header is cut short");
  if (ident[4] != 1 && ident[4] != 2) return elfDamaged("unknown ELF class");
  if (ident[5] != 1 && ident[5] != 2) return elfDamaged("unknown byte order");
  const ElfShape& s = ident[4] == 1 ? kElf32 : kElf64;
  const bool big = ident[5] == 2;
  if (size < s.headerBytes || identBytes < s.headerBytes) return elfDamaged("the ELF header is cut short");
  Fields h(ident, big);

  std::uint64_t phoff = h.get(s.phoffAt, s.word);
  std::uint64_t shoff = h.get(s.shoffAt, s.word);
  std::uint64_t ehsize = h.get(s.ehsizeAt, 2);
  std::uint64_t phentsize = h.get(s.ehsizeAt + 2, 2);
  std::uint64_t phnum = h.get(s.ehsizeAt + 4, 2);
  std::uint64_t shentsize = h.get(s.ehsizeAt + 6, 2);
  std::uint64_t shnum = h.get(s.ehsizeAt + 8, 2);

  if (ehsize > size) return elfDamaged("the ELF header runs past the end of the file");
  std::uint64_t end = std::max<std::uint64_t>(ehsize, s.headerBytes);

  // Section 0 carries the real counts when they do not fit the header's
  // 16-bit fields (extended numbering).
  if (shoff != 0 && (shnum == 0 || phnum == kPnXnum)) {
    if (shentsize < s.shdrBytes) return elfDamaged("section header entries are too small");
    if (!fits(shoff, shentsize, size)) return elfDamaged("the section header table runs past the end of the file");
    auto first = readExact(file, shoff, s.shdrBytes);
    if (!first.ok()) return fail(first.error());
    Fields f(first->data(), big);
    if (shnum == 0) shnum = f.get(s.shSizeAt, s.word);
    if (phnum == kPnXnum) phnum = f.get(s.shInfoAt, 4);
  } else if (phnum == kPnXnum) {
    return elfDamaged("an extended segment count without a section table");
  }
  if (shoff == 0) shnum = 0;

  auto segments = coveredEnd(
      file, size, {"program header", "segment", phoff, phnum, phentsize, s.phdrBytes, s.pOffsetAt, s.pFileszAt, false},
      s.word, big, end);
  if (!segments.ok()) return fail(segments.error());
  return coveredEnd(file, size,
                    {"section header", "section", shoff, shnum, shentsize, s.shdrBytes, s.shOffsetAt, s.shSizeAt, true},
                    s.word, big, *segments);
}

}  // namespace

std::int64_t mzLoadModuleSize(std::uint16_t lastPageBytes, std::uint16_t pages) {
  // 0 means the last page is full. The other formula would lose a page: 181 pages are 92672 bytes,
  // not 92160.
  if (lastPageBytes == 0) return std::int64_t{pages} * 512;
  // Signed arithmetic lets 0 pages with 7 bytes come out as -505, which imageEnd can recognise.
  return (std::int64_t{pages} - 1) * 512 + lastPageBytes;
}

Result<std::uint64_t> imageEnd(RandomAccessFile& file) {
  const std::uint64_t size = file.size();
  unsigned char head[64] = {};
  std::size_t got = 0;
  // Unlike in readExact, reaching the end of the file is no error here; `got` tells the checks
  // below how many bytes are real.
  while (got < sizeof head) {
    auto n = file.readAt(got, head + got, sizeof head - got);
    if (!n.ok()) return fail(n.error());
    if (*n == 0) break;
    got += *n;
  }
  if (got >= 2 && head[0] == 'M' && head[1] == 'Z') {
    if (got < 6) return fail("the MZ header is cut short");
    std::int64_t m = mzLoadModuleSize(static_cast<std::uint16_t>(head[2] | head[3] << 8),
                                      static_cast<std::uint16_t>(head[4] | head[5] << 8));
    // Tested before the cast below, which would turn a negative size into a huge one and report
    // the wrong reason.
    if (m < 0) return fail("the MZ header is damaged (a last page without pages)");
    if (static_cast<std::uint64_t>(m) > size) return fail("the MZ load module runs past the end of the file");
    return static_cast<std::uint64_t>(m);
  }
  if (got >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
    return elfImageEnd(file, size, head, got);
  return fail("not an executable this viewer knows (neither ELF nor MZ)");
}

}  // namespace dolv
