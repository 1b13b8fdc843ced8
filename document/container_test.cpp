/*
 * Checks how the chain of attached blocks is opened, by building whole program files in memory and
 * comparing the outcome with exact positions, bytes or reason strings. A test fills a
 * ProgramImage, turns it into a byte string and opens that through fakes of the file system and
 * the system, then reads lines back by way of Document. Damage goes in at one of two places: into
 * the ProgramImage before bytes() lays the file out, or into the finished string, where the
 * untouched ProgramImage still tells where the blocks lie. Because reasons are compared as whole
 * strings, rewording one in the reader means changing it here too.
 */
#include "document/container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/document_testing.h"
#include "document/image_end.h"
#include "document/image_testing.h"
#include "platform/fake_file_system.h"
#include "platform/fake_system.h"

namespace dolv {
namespace {

using testing::ProgramImage;
using testing::withLines;

const char kImagePath[] = "/proc/self/exe";

// The file position of line k's first line-end byte (1 <= k <= lineCount):
// textStart + E[k] of a first-version index.
std::int64_t endAt(const Document& doc, int k) { return lineStart(doc, k) + lineLength(doc, k); }

// Keeps the fakes alive beside the Document whose programFile came from them. Members are
// destroyed in reverse order, so doc goes before fs. The result starts as a failure, so an open
// that was not run cannot pass for a success.
struct Opened {
  FakeFileSystem fs;
  FakeSystem system;
  Document doc;
  Result<AttachedBlocks> result = fail("not run");
};

// The file is stored under imagePath while programPath names something absent from the fake file
// system. An open that mixed the two up would therefore fail, and doc.programPath can be told
// apart from the path that was read.
std::unique_ptr<Opened> openBytes(std::string bytes) {
  auto o = std::make_unique<Opened>();
  o->fs.addFile(kImagePath, std::move(bytes));
  o->system.imagePath = kImagePath;
  o->system.programPath = "/usr/local/bin/notes";
  o->result = openAttached(o->fs, o->system, o->doc);
  return o;
}

// The layout of the program file as shipped: block lengths 62, 4 and 63984,
// 15992 CR LF lines, the last one (one byte and its CR LF) lying past the end
// of the file.
ProgramImage shippedLayout() {
  // The 58 glyph bytes are 2 count bytes, 3 records of 17 bytes and a trailer of 5; with the
  // length field they make the 62 of block 1. Block 3 is a 12-byte header and 15993 index entries
  // (E[0] and one per line): 12 + 4 * 15993 = 63984.
  ProgramImage p;
  p.image = testing::mzImage(92672);
  p.glyphs = std::string(58, '\0');
  p.glyphs[0] = 5, p.glyphs[1] = 3;
  p.lineCount = 15992;
  p.longestLine = 79;
  p.offsets = {-1};
  for (int k = 1; k <= 15990; ++k) p.offsets.push_back(53 + (k - 1) * 54);
  p.offsets.push_back(865038);
  p.offsets.push_back(865041);
  p.text.assign(865039, 'a');
  // E[k] is the 1-based position of the CR, hence index E[k] - 1 in the string, with the LF at
  // index E[k]. The bound leaves out the last line, whose CR LF would fall at 865040 and 865041,
  // outside the 865039 bytes of text.
  for (std::size_t k = 1; k + 1 < p.offsets.size(); ++k) {
    p.text[p.offsets[k] - 1] = '\r';
    p.text[p.offsets[k]] = '\n';
  }
  return p;
}

TEST(Container, ReadsTheShippedLayout) {
  // The last line lies wholly past the end of the file, which ends right
  // after the line before it: that line shows empty.
  {
    auto o = openBytes(shippedLayout().bytes());
    ASSERT_TRUE(o->result.ok()) << o->result.error();
    EXPECT_EQ(o->doc.lineCount, 15992);
    EXPECT_EQ(readStretch(o->doc, lineStart(o->doc, 15992), lineLength(o->doc, 15992)), "");
    EXPECT_EQ(readStretch(o->doc, nextLineStart(o->doc, 15991) - 2, 100), "\r\n");
  }
  // A cut inside a line, the last one's line end or the one before, is damage.
  for (auto [cut, line] : {std::pair{1, 15992}, {2, 15992}, {3, 15991}}) {
    ProgramImage p = shippedLayout();
    p.text.resize(p.text.size() - cut);
    EXPECT_EQ(openBytes(p.bytes())->result.error(), "the attached document is damaged (the text is cut short at line " +
                                                        std::to_string(line) + " of 15992)");
  }
  // With the last line's bytes, the file is whole.
  ProgramImage whole = shippedLayout();
  // These three bytes fill indexes 865039 to 865041, just where E[15992] = 865041 expects the last
  // line and its CR LF.
  whole.text += "a\r\n";
  auto o = openBytes(whole.bytes());
  ASSERT_TRUE(o->result.ok()) << o->result.error();
  const Document& doc = o->doc;
  EXPECT_EQ(o->result->imageEnd, 92672u);
  EXPECT_EQ(o->result->glyphBlock.size(), 58u);
  EXPECT_TRUE(o->result->logo.empty());
  EXPECT_EQ(doc.lineCount, 15992);
  EXPECT_EQ(doc.longestLine, 79);
  EXPECT_EQ(doc.terminator, "\r\n");
  EXPECT_EQ(doc.charset, Charset::Cp437);
  EXPECT_EQ(doc.tabWidth, 0);
  EXPECT_EQ(doc.textStart, 156722);
  EXPECT_EQ(lineStart(doc, 1), 156723);
  EXPECT_EQ(lineLength(doc, 1), 52);
  EXPECT_EQ(lineStart(doc, 2), 156777);
  EXPECT_EQ(documentLength(doc), 865042);
  EXPECT_EQ(doc.programPath, "/usr/local/bin/notes");
  EXPECT_EQ(lineLength(doc, 15992), 1);
  EXPECT_EQ(readStretch(doc, lineStart(doc, 15992), 1), "a");
  EXPECT_EQ(readStretch(doc, lineStart(doc, 1), 52), std::string(52, 'a'));
}

TEST(Container, LogoBlockShiftsTheDocumentBlock) {
  ProgramImage p = withLines({"one", "two"});
  // The explicit length keeps the leading NUL, at which a plain literal would end as an empty
  // string.
  p.logo = std::string("\0\x1Fhi!\r\n", 6);
  auto o = openBytes(p.bytes());
  ASSERT_TRUE(o->result.ok()) << o->result.error();
  EXPECT_EQ(o->result->logo, p.logo);
  // After the image come an empty block 1 (its 4-byte length field alone), the logo block (4 + 6),
  // the 12-byte header and three index entries for two lines.
  EXPECT_EQ(static_cast<std::uint64_t>(o->doc.textStart), p.image.size() + 4 + 10 + 12 + 4 * 3);
  EXPECT_EQ(readStretch(o->doc, lineStart(o->doc, 2), lineLength(o->doc, 2)), "two");
}

TEST(Container, LfDocument) {
  ProgramImage p = withLines({"alpha", "", "gamma"}, "\n");
  ASSERT_EQ(p.offsets[0], 0);
  auto o = openBytes(p.bytes());
  ASSERT_TRUE(o->result.ok()) << o->result.error();
  EXPECT_EQ(o->doc.terminator, "\n");
  EXPECT_EQ(lineStart(o->doc, 1), o->doc.textStart + 1);
  EXPECT_EQ(lineLength(o->doc, 2), 0);
  EXPECT_EQ(readStretch(o->doc, lineStart(o->doc, 3), lineLength(o->doc, 3)), "gamma");
}

// No lines is a valid document, unlike no blocks at all: the chain is there and the index holds
// E[0] alone. The one segment covers the 300 bytes, which puts the image end at 300.
TEST(Container, EmptyDocumentAndElfViewer) {
  ProgramImage p;
  testing::Elf64 elf;
  elf.size = 300;
  elf.segments = {{0, 300}};
  p.image = testing::elfImage(elf);
  auto o = openBytes(p.bytes());
  ASSERT_TRUE(o->result.ok()) << o->result.error();
  EXPECT_EQ(o->result->imageEnd, 300u);
  EXPECT_EQ(o->doc.lineCount, 0);
  EXPECT_EQ(documentLength(o->doc), 0);
}

TEST(Container, ViewerWithoutDocumentNamesDolvAttach) {
  // The file is the bare image, so it ends where block 1 would begin. That is the one length at
  // which missing blocks are not reported as damage.
  auto o = openBytes(testing::mzImage(2048));
  EXPECT_EQ(o->result.error(), kNoDocumentAttached);
  EXPECT_NE(o->result.error().find("dolv-attach"), std::string::npos);
}

TEST(Container, OpenFailureKeepsItsReason) {
  FakeFileSystem fs;
  FakeSystem system;
  system.imagePath = kImagePath;
  fs.failOpen(kImagePath, "Permission denied");
  Document doc;
  auto result = openAttached(fs, system, doc);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error().find("Permission denied"), std::string::npos);
}

using Damage = void (*)(ProgramImage&, std::string&);

// Overwrites a field in place, so the file keeps its size and the later blocks stay where
// ProgramImage says they are.
void setI32(std::string& s, std::uint64_t at, std::int32_t v) {
  std::string field;
  layout::putI32(field, v);
  s.replace(at, 4, field);
}

// The cases change one field or byte each and follow the chain from the image to the index. In
// block 3 the line count is at +4, the longest line at +6, the terminator at +10 and E[k] at +12 +
// 4k, so +12 + 8 is E[2]. The bytes 0x81 0x3E are 16001 in little-endian order. A line count of 9
// needs 12 + 4 * 10 = 52 bytes, while block 3 has 28 for its three lines.
TEST(Container, RefusesDamagedFiles) {
  const struct {
    const char* name;
    Damage damage;
    const char* reason;
  } cases[] = {
      {"not an executable", [](ProgramImage&, std::string& s) { s[0] = 'Z'; },
       "not an executable this viewer knows (neither ELF nor MZ)"},
      {"load module past the end", [](ProgramImage&, std::string& s) { s[4] = 0x7F; },
       "the MZ load module runs past the end of the file"},
      {"block 1 shorter than its length field",
       [](ProgramImage& p, std::string& s) { setI32(s, p.image.size(), 3); },
       "the attached document is damaged (block 1 is shorter than its length field)"},
      {"block 1 past the end", [](ProgramImage& p, std::string& s) { setI32(s, p.image.size(), 1 << 30); },
       "the attached document is damaged (block 1 runs past the end of the file)"},
      {"negative block 2", [](ProgramImage& p, std::string& s) { setI32(s, p.block2(), -8); },
       "the attached document is damaged (block 2 is shorter than its length field)"},
      {"block 2 past the end", [](ProgramImage& p, std::string& s) { setI32(s, p.block2(), INT32_MAX); },
       "the attached document is damaged (block 2 runs past the end of the file)"},
      {"block 3 past the end", [](ProgramImage& p, std::string& s) { setI32(s, p.block3(), 1 << 20); },
       "the attached document is damaged (block 3 runs past the end of the file)"},
      {"block 3 shorter than its header", [](ProgramImage& p, std::string& s) { setI32(s, p.block3(), 8); },
       "the attached document is damaged (block 3 is shorter than the document header)"},
      {"16001 lines without their index",
       [](ProgramImage& p, std::string& s) { s[p.block3() + 4] = char(0x81), s[p.block3() + 5] = 0x3E; },
       "the attached document is damaged (the line index runs past block 3)"},
      {"negative line count", [](ProgramImage& p, std::string& s) { s[p.block3() + 5] = char(0xFF); },
       "the attached document is damaged (the line count is negative)"},
      {"index past block 3", [](ProgramImage& p, std::string& s) { s[p.block3() + 4] = 9; },
       "the attached document is damaged (the line index runs past block 3)"},
      {"negative longest line", [](ProgramImage& p, std::string& s) { setI32(s, p.block3() + 6, -1); },
       "the attached document is damaged (the longest-line length is negative)"},
      {"blank terminator", [](ProgramImage& p, std::string& s) { s[p.block3() + 10] = s[p.block3() + 11] = ' '; },
       "the attached document is damaged (the line terminator is missing)"},
      {"offsets going backwards", [](ProgramImage& p, std::string& s) { setI32(s, p.block3() + 12 + 8, 2); },
       "the attached document is damaged (the line offsets do not increase at line 2)"},
      {"offsets too close for the terminator",
       [](ProgramImage& p, std::string& s) { setI32(s, p.block3() + 12 + 8, p.offsets[1] + 1); },
       "the attached document is damaged (the line offsets do not increase at line 2)"},
      {"line 1 before the text", [](ProgramImage& p, std::string& s) { setI32(s, p.block3() + 12, -5); },
       "the attached document is damaged (line 1 starts before the document text)"},
      {"line longer than the file",
       [](ProgramImage& p, std::string& s) { setI32(s, p.block3() + 12 + 12, 1 << 29); },
       "the attached document is damaged (line 3 is longer than the file)"},
      {"offset beyond 2 GB", [](ProgramImage& p, std::string& s) { setI32(s, p.block3() + 12 + 12, INT32_MAX); },
       "the attached document is damaged (line 3 lies outside 2 GB)"},
      {"six glyph records",
       [](ProgramImage& p, std::string& s) { s[p.image.size() + 5] = 6; },
       "the attached document is damaged (the glyph block holds 6 glyph records (at most 5))"},
      {"glyph trailer past the block", [](ProgramImage& p, std::string& s) { s[p.image.size() + 4] = 40; },
       "the attached document is damaged (the glyph trailer runs past the glyph block)"},
      {"logo ending in NUL", [](ProgramImage& p, std::string& s) { s[p.block3() - 1] = 0; },
       "the attached document is damaged (the logo ends in a NUL)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramImage p = withLines({"first line", "second", "third line"});
    // One trailer byte, one glyph record of 17 bytes (its code 0xDD and 16 more) and the trailer
    // "X": 2 + 17 + 1 = 20. The literal is split after \xDD because the digits that follow would
    // otherwise be read as part of the escape.
    p.glyphs = std::string("\x01\x01\xDD" "0123456789abcdef" "X", 20);
    p.logo = std::string("\0\x07logo", 6);
    std::string bytes = p.bytes();
    // The undamaged bytes must open first; otherwise a mistake in the setup could pass for the
    // refusal under test.
    ASSERT_TRUE(openBytes(bytes)->result.ok());
    c.damage(p, bytes);
    auto o = openBytes(bytes);
    EXPECT_EQ(o->result.error(), c.reason);
    // A refusal must leave Document as it was: no line count taken over from a header that had
    // already been read, and no file kept open.
    EXPECT_EQ(o->doc.lineCount, 0);
    EXPECT_FALSE(o->doc.programFile);
  }
}

// A fault anywhere in a longer index, in the entries taken four at a time as
// in the last few, is the first one named; a line as long as the rest of the
// file is read when the file holds it.
TEST(Container, IndexFaultsAtEveryEntryPosition) {
  // Eleven lines give two groups of four entries and three left over, so the cases reach both
  // groups and the remainder.
  ProgramImage base = withLines({"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven"});
  const std::int32_t start = static_cast<std::int32_t>(base.textStart());
  const std::int32_t fileSize = static_cast<std::int32_t>(base.bytes().size());
  // The cases sit on both sides of each limit. Neighbouring entries must differ by at least the
  // terminator's 2 bytes, so + 1 is refused. Position INT32_MAX itself is still below 2 GB, so
  // that case fails on the line's length instead, and one more is outside. A line of exactly
  // fileSize bytes is read, and one byte more is refused.
  const struct {
    const char* name;
    int line;
    std::int32_t entry;  // applied to E[line]; 0 leaves it
    const char* reason;  // nullptr: read
  } cases[] = {
      {"too close in the first four", 3, base.offsets[2] + 1, "the line offsets do not increase at line 3"},
      {"too close in the second four", 5, base.offsets[4] + 1, "the line offsets do not increase at line 5"},
      {"equal in the last few", 11, base.offsets[10], "the line offsets do not increase at line 11"},
      {"back to the first text byte", 6, -start, "the line offsets do not increase at line 6"},
      {"far below the file", 8, INT32_MIN, "line 8 lies outside 2 GB"},
      {"one past 2 GB", 4, INT32_MAX - start + 1, "line 4 lies outside 2 GB"},
      {"at the last position below 2 GB", 4, INT32_MAX - start, "line 4 is longer than the file"},
      {"past 2 GB in the last few", 10, INT32_MAX, "line 10 lies outside 2 GB"},
      {"one line of the file size", 9, base.offsets[8] + 2 + fileSize, nullptr},
      {"one line over the file size", 9, base.offsets[8] + 3 + fileSize, "line 9 is longer than the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramImage p = base;
    p.offsets[c.line] = c.entry;
    // Every later line keeps its length, so only E[line] is at fault.
    for (int k = c.line + 1; k <= 11 && c.reason == nullptr; ++k)
      p.offsets[k] = p.offsets[k - 1] + (base.offsets[k] - base.offsets[k - 1]);
    // ... and the text holds every line the index records.
    if (c.reason == nullptr) p.text.resize(p.offsets[11] + 1, 'x');
    auto o = openBytes(p.bytes());
    if (c.reason) {
      EXPECT_EQ(o->result.error(), std::string("the attached document is damaged (") + c.reason + ")");
      EXPECT_EQ(o->doc.lineCount, 0);
      continue;
    }
    ASSERT_TRUE(o->result.ok()) << o->result.error();
    EXPECT_EQ(lineStart(o->doc, 1), start + p.offsets[0] + 2);
    for (int k = 1; k <= 11; ++k) EXPECT_EQ(endAt(o->doc, k), start + p.offsets[k]) << k;
    EXPECT_EQ(o->doc.lineIndex.size(), 12u);
    EXPECT_EQ(lineLength(o->doc, 9), fileSize);
  }
}

// The index is checked and made positions four entries at a time, two such
// steps a turn, with the positions of each four stored one step late: at
// every length, each entry is read to the right position and a fault at any
// entry is the one named.
TEST(Container, IndexOfEveryLengthIsReadAndCheckedAtEveryEntry) {
  // The lengths lie on and around multiples of four and eight: none, a remainder alone (1, 3), one
  // full step (4), a step and a remainder (5, 7), a full turn of two steps (8), and the same after
  // more turns.
  for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 12, 13, 16, 17, 20, 21, 24, 25, 29, 37, 41}) {
    SCOPED_TRACE(n);
    std::vector<std::string> lines;
    // Lengths run 1, 2, 3, 4, 0 and repeat, so empty lines, whose entries are just 2 apart, turn
    // up at changing places within a group of four.
    for (int k = 1; k <= n; ++k) lines.push_back(std::string(k % 5, 'a'));
    const ProgramImage base = withLines(lines);
    const std::int32_t start = static_cast<std::int32_t>(base.textStart());
    auto sound = openBytes(base.bytes());
    ASSERT_TRUE(sound->result.ok()) << sound->result.error();
    for (int k = 1; k <= n; ++k) EXPECT_EQ(endAt(sound->doc, k), start + base.offsets[k]) << k;
    EXPECT_EQ(sound->doc.lineIndex.size(), static_cast<std::size_t>(n) + 1);
    for (int line = 1; line <= n; ++line) {
      SCOPED_TRACE(line);
      const struct {
        std::int32_t entry;
        std::string reason;
      } faults[] = {
          {base.offsets[line - 1] + 1, "the line offsets do not increase at line " + std::to_string(line)},
          {INT32_MAX, "line " + std::to_string(line) + " lies outside 2 GB"},
      };
      for (const auto& f : faults) {
        ProgramImage p = base;
        // Only this entry changes. After INT32_MAX the next entry is smaller and so at fault as
        // well, which shows that the lowest line is named even when both are checked in one step.
        p.offsets[line] = f.entry;
        auto o = openBytes(p.bytes());
        EXPECT_EQ(o->result.error(), "the attached document is damaged (" + f.reason + ")");
        EXPECT_TRUE(o->doc.lineIndex.empty());
      }
    }
  }
}

// Every truncation of a valid file is refused with a reason; only the last
// line's line end may be missing, and then every line reads whole.
TEST(Container, EveryTruncationIsRefusedOrRead) {
  ProgramImage p = withLines({"first line", "second", "third line"});
  p.image = testing::mzImage(64);
  p.glyphs = std::string("\x01\x01\xDD" "0123456789abcdef" "X", 20);
  p.logo = std::string("\0\x07logo", 6);
  const std::string whole = p.bytes();
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    auto o = openBytes(whole.substr(0, length));
    // Three cuts are accepted: one or two bytes off the end, which costs the last line its line
    // end or half of it, and the cut right where the last line starts.
    if (length + 2 < whole.size() && length != p.lastLineAt()) {
      ASSERT_FALSE(o->result.ok());
      EXPECT_FALSE(o->result.error().empty());
      // 64 is the image's size, so this cut leaves no blocks. Shorter cuts damage the image itself
      // and may give other reasons, so for them a reason of some kind is enough.
      if (length == 64) {
        EXPECT_EQ(o->result.error(), kNoDocumentAttached);
      }
      if (length > 64) {
        EXPECT_EQ(o->result.error().find("the attached document is damaged ("), 0u);
      }
    } else {
      ASSERT_TRUE(o->result.ok()) << o->result.error();
      EXPECT_EQ(o->doc.lineCount, 3);
      // The document's length follows the file's real size and not the index, which still records
      // the whole last line.
      EXPECT_EQ(documentLength(o->doc), static_cast<std::int64_t>(length - p.textStart()));
      EXPECT_EQ(readStretch(o->doc, lineStart(o->doc, 3), lineLength(o->doc, 3)),
                length == p.lastLineAt() ? "" : "third line");
    }
  }
}

TEST(Container, SeekBlockWalksTheChain) {
  ProgramImage p = withLines({"x"});
  // Taken as a glyph block, "ab" would claim 98 records and be refused on opening. The walk is
  // called directly here and goes by the length fields: block 2 is at 1024 + 4 + 2 = 1030 and
  // block 3 at 1034.
  p.glyphs = "ab";
  FakeFileSystem fs;
  fs.addFile("/f", p.bytes());
  auto file = fs.openRead("/f");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(*seekBlock(**file, 1024, 1), 1024u);
  EXPECT_EQ(*seekBlock(**file, 1024, 2), p.block2());
  EXPECT_EQ(*seekBlock(**file, 1024, 3), p.block3());
  EXPECT_EQ(*blockLength(**file, p.block2(), 2), 4);
}

TEST(Container, WritesTheDocumentTextInPieces) {
  std::vector<std::string> lines;
  lines.reserve(3000);
  // About 150 KB of text, more than two pieces of 64 KB, so lines are bound to be split between
  // pieces and must join up again unchanged.
  for (int i = 0; i < 3000; ++i) lines.push_back("line " + std::to_string(i) + std::string(40, '.'));
  ProgramImage p = withLines(lines);
  auto o = openBytes(p.bytes());
  ASSERT_TRUE(o->result.ok());
  std::string out;
  std::size_t pieces = 0, largest = 0;
  ASSERT_TRUE(writeDocumentText(o->doc, [&](std::string_view piece) {
    out.append(piece);
    ++pieces;
    largest = std::max(largest, piece.size());
    return true;
  }).ok());
  EXPECT_EQ(out, p.text);
  EXPECT_GT(pieces, 1u);
  EXPECT_LE(largest, kTextPieceBytes);
}

TEST(Container, FileShrinkingAfterOpenReadsEmptyLines) {
  ProgramImage p = withLines({"alpha", "beta"});
  auto o = openBytes(p.bytes());
  ASSERT_TRUE(o->result.ok());
  o->fs.replaceContent(kImagePath, p.bytes().substr(0, p.textStart() + 2));
  EXPECT_EQ(readStretch(o->doc, lineStart(o->doc, 1), lineLength(o->doc, 1)), "al");
  EXPECT_EQ(readStretch(o->doc, lineStart(o->doc, 2), lineLength(o->doc, 2)), "");
  // The same line by way of the text window, which must also come back empty rather than with
  // bytes left from before.
  fetchTextWindow(o->doc, lineStart(o->doc, 2));
  EXPECT_EQ(cutLine(o->doc, 1000, 4), "");
}

}  // namespace
}  // namespace dolv
