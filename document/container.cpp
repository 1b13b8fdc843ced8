#include "document/container.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "document/block_layout.h"
#include "document/glyph_block.h"
#include "document/image_end.h"
#include "document/logo.h"
#include "document/record_check.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace dolv {
namespace {

constexpr std::uint64_t kMappedIndexBytes = 256 * 1024;  // a larger index is mapped, not read

Error damaged(const std::string& what) { return fail("the attached document is damaged (" + what + ")"); }

std::string blockName(int k) { return "block " + std::to_string(k); }

// Exactly `count` bytes at `offset` into `buffer`, the range checked by the
// caller to lie in the file. A file that shrinks under us reads short and is
// reported as damaged.
Result<void> readInto(RandomAccessFile& file, std::uint64_t offset, char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    auto got = file.readAt(offset + done, buffer + done, count - done);
    if (!got.ok()) return fail(got.error());
    if (*got == 0) return damaged("the file ended while it was read");
    done += *got;
  }
  return {};
}

Result<std::string> readExact(RandomAccessFile& file, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  if (auto read = readInto(file, offset, bytes.data(), count); !read.ok()) return fail(read.error());
  return bytes;
}

struct DocumentHeader {
  std::int32_t lineCount = 0;
  std::int32_t longestLine = 0;
  std::string terminator;
  std::int32_t textStart = 0;
  // The second form's record; a first-form block is code page 437 to the end of the file.
  Charset charset = Charset::Cp437;
  std::int32_t tabWidth = 0;
  std::int64_t textBytes = -1;
  bool hasHash = false;
  std::array<std::uint8_t, layout::kHashBytes> hash{};
  Charset logoCharset = Charset::Cp437;  // how the logo's bytes are read; only the record says UTF-8
};

// The first fault of the index E[0..n], entry by entry; nothing when there
// is none. The entries come as toSoundPositions leaves them, textStart + E[k]
// in 32 bits, and give back E[k] exactly.
std::optional<Error> findIndexFault(const std::int32_t* positions, int n, std::int64_t textStart, std::int64_t L,
                                    std::uint64_t size) {
  const auto start = static_cast<std::uint32_t>(textStart);
  std::int64_t previous = 0;
  for (int k = 0; k <= n; ++k) {
    const std::int64_t e = static_cast<std::int32_t>(static_cast<std::uint32_t>(positions[k]) - start);
    const std::int64_t position = textStart + e;
    if (position < 0 || position > INT32_MAX) return damaged("line " + std::to_string(k) + " lies outside 2 GB");
    if (k == 0) {
      if (e < 1 - L) return damaged("line 1 starts before the document text");
    } else {
      const std::int64_t lineBytes = e - previous - L;
      if (lineBytes < 0) return damaged("the line offsets do not increase at line " + std::to_string(k));
      if (static_cast<std::uint64_t>(lineBytes) > size)
        return damaged("line " + std::to_string(k) + " is longer than the file");
    }
    previous = e;
  }
  return std::nullopt;
}

// A partial copy or download ends inside the text. The index records where
// the text ends; the file may stop short of that by the last line's line end
// only (dolv-attach indexes a last line without one as if it had it), so the
// last line's own bytes must all be there. One layout is not cut: the last
// line lies wholly beyond the end of the file, which ends right after the
// line end of the line before it (the first version shipped so; that line
// shows empty). Returns the first line whose bytes the file does not hold in
// full, or 0 when every line is whole. The positions P[0..n] increase
// strictly (the index is sound), so the line is found by bisection.
int findCutLine(const std::int32_t* positions, int n, std::int64_t L, std::uint64_t size) {
  // Line k's last byte has file position P[k] - 1, so the file holds it when
  // its size is at least P[k] - 1.
  auto whole = [&](int k) { return std::int64_t{positions[k]} - 1 <= static_cast<std::int64_t>(size); };
  if (n == 0 || whole(n)) return 0;
  int first = 1, last = n;  // the first line not whole lies in first..last
  while (first < last) {
    const int mid = first + (last - first) / 2;
    if (whole(mid)) {
      first = mid + 1;
    } else {
      last = mid;
    }
  }
  // Line n starts at file position P[n - 1] + L: the file ends just before it.
  if (first == n && std::int64_t{positions[n - 1]} + L - 1 == static_cast<std::int64_t>(size)) return 0;
  return first;
}

// Four index entries at a time. GCC and clang lower these to the target's
// vector instructions (SSE2 on x86-64), at any optimisation level.
using Lanes = std::uint32_t __attribute__((vector_size(16)));
using SignedLanes = std::int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;

Lanes loadLanes(const std::int32_t* at) {
  Lanes v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void storeLanes(std::int32_t* at, Lanes v) { std::memcpy(at, &v, sizeof v); }

// The index E[0..n] in `entries` becomes the line positions textStart + E[k]
// in place, and is checked on the
// way: true exactly when findIndexFault finds nothing in E, at a few
// instructions per entry. Every position lies in 0 to 2 GB - 1 when its sign
// bit as an int32 is clear, and between two such positions the int32
// difference is exact, so each step E[k] - E[k-1] is compared with L in 32
// bits. Offsets that increase so make every line at most the sum of all of
// them, E[n] - E[0] - n * L, and that sum within the file size bounds each.
bool toSoundPositions(std::int32_t* entries, int n, std::int32_t textStart, std::int32_t L, std::uint64_t size) {
  const std::int64_t first = entries[0], last = entries[n];
  const auto start = static_cast<std::uint32_t>(textStart);
  auto position = [&](std::int32_t e) { return start + static_cast<std::uint32_t>(e); };
  std::uint32_t signs = position(entries[0]);
  std::uint32_t shortSteps = 0;
  Lanes signLanes{}, shortLanes{};
  // The positions of entries k to k + 3, checked. Both steps are inlined
  // (as calls, the lanes would pass through memory).
  auto check = [&](int k) __attribute__((always_inline)) {
    const Lanes e = loadLanes(entries + k);
    const Lanes positions = e + start;
    signLanes |= positions;
    shortLanes |= (Lanes)((SignedLanes)(e - loadLanes(entries + k - 1)) < L);
    return positions;
  };
  // The positions of the four entries before k are held back until the
  // entries from k - 1 on are read: the step from entry k - 1 needs its offset.
  Lanes held{};
  auto step = [&](int k) __attribute__((always_inline)) {
    const Lanes positions = check(k);
    storeLanes(entries + k - kLanes, held);
    held = positions;
  };
  int k = 1;
  if (n >= kLanes) {
    held = check(1);
    k += kLanes;
    for (; k + 2 * kLanes - 1 <= n; k += 2 * kLanes) {  // two steps a turn: half the loop's own cost
      step(k);
      step(k + kLanes);
    }
    if (k + kLanes - 1 <= n) {
      step(k);
      k += kLanes;
    }
  }
  for (int i = 0; i < kLanes; ++i) {
    signs |= signLanes[i];
    shortSteps |= shortLanes[i];
  }
  for (int j = k; j <= n; ++j) {
    signs |= position(entries[j]);
    shortSteps |= std::int64_t{entries[j]} - entries[j - 1] < L;
  }
  // What is not a position yet: the last entries, the held ones and entry 0.
  for (int j = k; j <= n; ++j) entries[j] = static_cast<std::int32_t>(position(entries[j]));
  if (k > 1) storeLanes(entries + k - kLanes, held);
  entries[0] = static_cast<std::int32_t>(position(entries[0]));
  if (first < 1 - L || signs >> 31 || shortSteps) return false;
  return last - first - std::int64_t{n} * L <= static_cast<std::int64_t>(size);
}

// The positions P[0..n] of a sound first-version index, with its line end
// of L bytes, become the entries of LineIndex (see document.h) in place.
void toLineEntries(std::uint32_t* entries, int n, std::int32_t textStart, std::int32_t L) {
  const std::uint32_t flag = L == 2 ? kTwoByteEnd : 0;
  const auto shift = static_cast<std::uint32_t>(L - 1 - textStart);
  for (int k = 0; k <= n; ++k) entries[k] = (entries[k] + shift) | flag;
}

// The header of a first-version document block, with its index E[0..n]
// read into `index` in host byte order, checked and made the line entries.
Result<DocumentHeader> readDocumentBlock(RandomAccessFile& file, std::uint64_t blockOffset, std::int32_t length,
                                         LineIndex& index) {
  const std::uint64_t size = file.size();
  if (length < layout::kDocumentHeaderBytes) return damaged("block 3 is shorter than the document header");
  char head[layout::kDocumentHeaderBytes];
  if (auto read = readInto(file, blockOffset, head, sizeof head); !read.ok()) return fail(read.error());
  DocumentHeader h;
  const int n = layout::getI16(head + 4);
  h.longestLine = layout::getI32(head + 6);
  h.terminator.assign(head + 10, layout::kTerminatorFieldBytes);
  while (!h.terminator.empty() && h.terminator.back() == ' ') h.terminator.pop_back();
  if (n < 0) return damaged("the line count is negative");
  if (h.longestLine < 0) return damaged("the longest-line length is negative");
  if (h.terminator.empty()) return damaged("the line terminator is missing");
  h.lineCount = n;

  const std::uint64_t indexBytes = std::uint64_t{layout::kIndexEntryBytes} * (n + 1);
  if (layout::kDocumentHeaderBytes + indexBytes > static_cast<std::uint64_t>(length))
    return damaged("the line index runs past block 3");
  const std::uint64_t textStart = blockOffset + layout::kDocumentHeaderBytes + indexBytes;
  if (textStart > INT32_MAX) return damaged("the document text starts beyond 2 GB");
  h.textStart = static_cast<std::int32_t>(textStart);

  // One read straight into the entries.
  std::uint32_t* room = index.own(static_cast<std::size_t>(n) + 1);
  auto* entries = reinterpret_cast<std::int32_t*>(room);
  auto read = readInto(file, blockOffset + layout::kDocumentHeaderBytes, reinterpret_cast<char*>(entries), indexBytes);
  if (!read.ok()) return fail(read.error());
  if constexpr (std::endian::native != std::endian::little) {
    for (int k = 0; k <= n; ++k) entries[k] = layout::getI32(&entries[k]);
  }
  const auto L = static_cast<std::int32_t>(h.terminator.size());
  if (!toSoundPositions(entries, n, h.textStart, L, size)) {
    if (auto fault = findIndexFault(entries, n, h.textStart, L, size)) return *fault;
  }
  if (auto cut = findCutLine(entries, n, L, size)) {
    return damaged("the text is cut short at line " + std::to_string(cut) + " of " + std::to_string(n));
  }
  toLineEntries(room, n, h.textStart, L);
  return h;
}

// The line end that every line of a second-form index has (`sameLength`: all
// of one length), or empty.
std::string commonLineEnd(const LineIndex& index, std::int32_t n, bool sameLength, RandomAccessFile& file,
                          std::uint64_t textStart) {
  if (n == 0) return "\n";
  if (!sameLength) return {};
  if (index[1] & kTwoByteEnd) return "\r\n";
  // One byte: LF or CR alone, told by the first line's.
  char end = '\n';
  const std::uint64_t at = textStart + (index[1] & kOffsetBits) - 1;
  if (auto got = file.readAt(at, &end, 1); !got.ok() || *got != 1) return "\n";
  return end == '\r' ? "\r" : "\n";
}

// The second form of the document block (see block_layout.h): its record,
// and the index E[0..n] behind the text, read in one piece into `index` and
// checked in one pass.
Result<DocumentHeader> readRecordBlock(RandomAccessFile& file, std::uint64_t blockOffset, std::int32_t length,
                                       LineIndex& index) {
  const std::uint64_t size = file.size();
  // The record is of one size: a length that says otherwise would move the
  // text's first byte.
  if (length != layout::kRecordHeaderBytes)
    return damaged("block 3 is " + std::to_string(length) + " bytes long, the record " +
                   std::to_string(layout::kRecordHeaderBytes));
  char head[layout::kRecordHeaderBytes];
  if (auto read = readInto(file, blockOffset, head, sizeof head); !read.ok()) return fail(read.error());
  DocumentHeader h;
  const int form = layout::getU16(head + layout::kRecordFormAt);
  if (form != layout::kSecondForm) return damaged("block 3 is of an unknown form, " + std::to_string(form));
  const std::int32_t n = layout::getI32(head + layout::kRecordLinesAt);
  h.longestLine = layout::getI32(head + layout::kRecordLongestAt);
  h.textBytes = layout::getU32(head + layout::kRecordTextBytesAt);
  const int charset = static_cast<unsigned char>(head[layout::kRecordCharsetAt]);
  h.tabWidth = static_cast<unsigned char>(head[layout::kRecordTabWidthAt]);
  h.hasHash = (head[layout::kRecordFlagsAt] & layout::kRecordHasHash) != 0;
  std::memcpy(h.hash.data(), head + layout::kRecordHashAt, h.hash.size());
  if (n < 0) return damaged("the line count is negative");
  if (n > kMaxLines) return damaged("more than " + std::to_string(kMaxLines) + " lines");
  if (h.longestLine < 0) return damaged("the longest-line length is negative");
  if (h.textBytes >= kMaxTextBytes) return damaged("the text is recorded as 2 GiB or more");
  if (charset > static_cast<int>(Charset::Latin1)) return damaged("the charset " + std::to_string(charset) + " is unknown");
  if (h.tabWidth > layout::kMaxTabWidth)
    return damaged("the tab width " + std::to_string(h.tabWidth) + " is above " + std::to_string(layout::kMaxTabWidth));
  const auto flags = static_cast<unsigned char>(head[layout::kRecordFlagsAt]);
  if ((flags & ~layout::kRecordHasHash) != 0) return damaged("the record's flags are unknown");
  const int logoCharset = static_cast<unsigned char>(head[layout::kRecordLogoCharsetAt]);
  if (logoCharset > static_cast<int>(Charset::Utf8))
    return damaged("the logo's charset " + std::to_string(logoCharset) + " is unknown");
  if (!h.hasHash && std::any_of(h.hash.begin(), h.hash.end(), [](std::uint8_t b) { return b != 0; }))
    return damaged("the record holds a SHA-256 that its flags do not");
  // The fields that nothing else vouches for (the charset, the tab width,
  // the widest line) are vouched for by the record's check.
  if (layout::getU32(head + layout::kRecordCheckAt) != recordCheck(head))
    return damaged("the record's check does not match its fields");
  h.charset = static_cast<Charset>(charset);
  h.logoCharset = static_cast<Charset>(logoCharset);
  h.lineCount = n;

  const std::uint64_t indexBytes = std::uint64_t{layout::kIndexEntryBytes} * (static_cast<std::uint64_t>(n) + 1);
  const std::uint64_t textStart = blockOffset + static_cast<std::uint64_t>(length);
  if (textStart > INT32_MAX) return damaged("the document text starts beyond 2 GB");
  h.textStart = static_cast<std::int32_t>(textStart);
  // The index ends the file, behind the text at the next multiple of 4: a
  // file cut short has lost it.
  const std::uint64_t indexAt = (textStart + static_cast<std::uint64_t>(h.textBytes) + 3) / 4 * 4;
  if (indexAt > size || size - indexAt < indexBytes) return damaged("the file is cut short (its line index is missing)");
  if (size - indexAt > indexBytes) return damaged("the file goes on past its line index");

  // A large index is used where it lies, mapped, so that opening costs no
  // copy of it; a small one is read.
  const void* mapped = nullptr;
  if constexpr (std::endian::native == std::endian::little) {
    if (indexBytes >= kMappedIndexBytes) mapped = file.map(indexAt, static_cast<std::size_t>(indexBytes));
  }
  if (mapped) {
    index.view(static_cast<const std::uint32_t*>(mapped), static_cast<std::size_t>(n) + 1);
  } else {
    std::uint32_t* room = index.own(static_cast<std::size_t>(n) + 1);
    auto read = readInto(file, indexAt, reinterpret_cast<char*>(room), indexBytes);
    if (!read.ok()) return fail(read.error());
    if constexpr (std::endian::native != std::endian::little) {
      for (std::size_t k = 0; k < index.size(); ++k) room[k] = layout::getU32(room + k);
    }
  }
  bool sameLength = true;
  if (auto fault = lineIndexFault(index.data(), n, h.textBytes, &sameLength); !fault.empty()) return damaged(fault);
  // The text's last byte and the padding behind it, read at once: the
  // padding is zeros, and the last byte is the line end the index's last
  // entry says (none, one byte or CR LF), so that a text recorded a byte
  // short or long cannot lose or gain a line end in a copy.
  if (h.textBytes > 0) {
    const std::uint64_t lastAt = textStart + static_cast<std::uint64_t>(h.textBytes) - 1;
    const auto count = static_cast<std::size_t>(indexAt - lastAt);
    char tail[4] = {};
    if (auto read = readInto(file, lastAt, tail, count); !read.ok()) return fail(read.error());
    if (std::any_of(tail + 1, tail + count, [](char c) { return c != 0; }))
      return damaged("the bytes between the text and its line index are not zeros");
    const std::uint32_t last = index[static_cast<std::size_t>(n)];
    const bool lineEnd = tail[0] == '\n' || tail[0] == '\r';
    const bool expected = (last & kOffsetBits) == static_cast<std::uint32_t>(h.textBytes);
    if (lineEnd != expected || ((last & kTwoByteEnd) && tail[0] != '\n'))
      return damaged("the text's last byte is not the line end its index says");
  }
  h.terminator = commonLineEnd(index, n, sameLength, file, textStart);
  return h;
}

// Block 3 in either form: the second when its first field after the length
// holds the mark a first-form line count never has.
Result<DocumentHeader> readAnyDocumentBlock(RandomAccessFile& file, std::uint64_t blockOffset, std::int32_t length,
                                            LineIndex& index) {
  char mark[2] = {};
  if (length >= layout::kLengthFieldBytes + 2) {
    if (auto read = readInto(file, blockOffset + layout::kLengthFieldBytes, mark, 2); !read.ok()) return fail(read.error());
  }
  if (layout::getU16(mark) == layout::kSecondFormMark) return readRecordBlock(file, blockOffset, length, index);
  return readDocumentBlock(file, blockOffset, length, index);
}

}  // namespace

Result<std::int32_t> blockLength(RandomAccessFile& file, std::uint64_t offset, int k) {
  const std::uint64_t size = file.size();
  if (offset > size || size - offset < static_cast<std::uint64_t>(layout::kLengthFieldBytes))
    return damaged(blockName(k) + " is cut off by the end of the file");
  auto field = readExact(file, offset, layout::kLengthFieldBytes);
  if (!field.ok()) return fail(field.error());
  // A block shorter than its own length field cannot be real, and trusting it
  // would keep the chain walk on one offset or move it backwards.
  std::int32_t length = layout::getI32(field->data());
  if (length < layout::kLengthFieldBytes) return damaged(blockName(k) + " is shorter than its length field");
  if (static_cast<std::uint64_t>(length) > size - offset)
    return damaged(blockName(k) + " runs past the end of the file");
  return length;
}

namespace {

Result<AttachedBlocks> readChain(std::unique_ptr<RandomAccessFile> file, Document& doc) {
  if (!file) return fail("the program file is not open");
  const std::uint64_t size = file->size();
  auto end = imageEnd(*file);
  if (!end.ok()) return fail(end.error());
  if (*end == size) return fail(kNoDocumentAttached);

  AttachedBlocks blocks;
  blocks.imageEnd = *end;
  std::uint64_t offset = *end;

  auto glyphLength = blockLength(*file, offset, layout::kGlyphBlock);
  if (!glyphLength.ok()) return fail(glyphLength.error());
  auto glyphs = readExact(*file, offset + layout::kLengthFieldBytes, *glyphLength - layout::kLengthFieldBytes);
  if (!glyphs.ok()) return fail(glyphs.error());
  if (auto parsed = parseGlyphBlock(*glyphs); !parsed.ok()) return damaged(parsed.error());
  blocks.glyphBlock = std::move(*glyphs);
  offset += static_cast<std::uint64_t>(*glyphLength);

  int logoUtf8Row = 0;  // the logo's first row that is not UTF-8
  auto logoLength = blockLength(*file, offset, layout::kLogoBlock);
  if (!logoLength.ok()) return fail(logoLength.error());
  if (*logoLength > layout::kLengthFieldBytes) {
    auto logo = readExact(*file, offset + layout::kLengthFieldBytes, *logoLength - layout::kLengthFieldBytes);
    if (!logo.ok()) return fail(logo.error());
    const Logo parsed = parseLogo(*logo);
    if (parsed.problem == LogoProblem::EndsInNul) return damaged("the logo ends in a NUL");
    // Recorded as UTF-8 only when it is (checked behind the record, below).
    logoUtf8Row = parsed.problem == LogoProblem::None ? firstNonUtf8Row(parsed) : 0;
    blocks.logo = std::move(*logo);
  }
  offset += static_cast<std::uint64_t>(*logoLength);

  auto documentLength = blockLength(*file, offset, layout::kDocumentBlock);
  if (!documentLength.ok()) return fail(documentLength.error());
  // The index is read into the line index itself and turned into entries
  // there: no second copy to allocate and fill at every start.
  auto header = readAnyDocumentBlock(*file, offset, *documentLength, doc.lineIndex);
  if (!header.ok()) return fail(header.error());

  if (header->logoCharset == Charset::Utf8 && logoUtf8Row > 0)
    return damaged("the logo is recorded as UTF-8, and its row " + std::to_string(logoUtf8Row) + " is not");
  blocks.logoCharset = header->logoCharset;
  doc.lineCount = header->lineCount;
  doc.longestLine = header->longestLine;
  doc.charset = header->charset;
  doc.tabWidth = header->tabWidth;
  doc.terminator = header->terminator;
  doc.textStart = header->textStart;
  doc.textBytes = header->textBytes;
  doc.hasTextHash = header->hasHash;
  doc.textHash = header->hash;
  doc.textWindow.clear();
  doc.windowStart = 0;
  doc.programFile = std::move(file);
  return blocks;
}

}  // namespace

Result<AttachedBlocks> readAttached(std::unique_ptr<RandomAccessFile> file, Document& doc) {
  auto blocks = readChain(std::move(file), doc);
  // A refused document leaves no entry behind.
  if (!blocks.ok()) doc.lineIndex.clear();
  return blocks;
}

Result<AttachedBlocks> openAttached(FileSystem& fs, System& system, Document& doc) {
  auto file = fs.openRead(system.programImagePath());
  if (!file.ok()) return fail(file.error());
  auto blocks = readAttached(std::move(*file), doc);
  if (blocks.ok()) doc.programPath = system.ownProgramPath();
  return blocks;
}

Result<void> writeDocumentText(const Document& doc, const std::function<bool(std::string_view)>& sink) {
  if (!doc.programFile) return fail("the program file is not open");
  std::string piece(kTextPieceBytes, '\0');
  std::uint64_t offset = static_cast<std::uint64_t>(std::max<std::int32_t>(doc.textStart, 0));
  // A second-form text ends where its record says; a first-form one with the file.
  std::uint64_t left = doc.textBytes >= 0 ? static_cast<std::uint64_t>(doc.textBytes) : UINT64_MAX;
  while (left > 0) {
    auto got = doc.programFile->readAt(offset, piece.data(), std::min<std::uint64_t>(piece.size(), left));
    if (!got.ok()) return fail(got.error());
    if (*got == 0) return {};
    if (!sink(std::string_view(piece.data(), *got))) return {};
    offset += *got;
    left -= *got;
  }
  return {};
}

}  // namespace dolv
