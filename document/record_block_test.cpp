// The second form of the document block: the text as written, its line ends
// kept per line, its charset, tab width and hash recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/block_layout.h"
#include "document/block_writer.h"
#include "document/container.h"
#include "document/document_testing.h"
#include "document/image_testing.h"
#include "document/record_check.h"
#include "platform/fake_file_system.h"

namespace dolv {
namespace {

const char kPath[] = "/exe";

// Builds a whole program file: a 600-byte image, a glyph and a logo block that are only their
// 4-byte length fields, then record, text and index. The 608 is where that tail begins, 600 + 4 +
// 4, so it and kBlock3 must change together with the image size.
std::string program(std::string_view text, const DocumentRecord& record = {}) {
  return testing::mzImage(600) + encodeGlyphBlock({}) + encodeLogoBlock("") + recordProgramTail(text, record, 608);
}

// Where block 3 starts in a program made by program(), and where the index
// of RefusesWhatItCannotHold's text of 15 bytes starts.
constexpr std::size_t kBlock3 = 600 + 4 + 4;
constexpr std::size_t kE = kBlock3 + layout::kRecordHeaderBytes + 16;  // 15 bytes and one of padding

// The tests go on reading text through doc after open() has returned, so the file system stays
// beside it. Members are destroyed in reverse order, so doc goes first.
struct Opened {
  FakeFileSystem fs;
  Document doc;
  Result<AttachedBlocks> result = fail("not run");
};

std::unique_ptr<Opened> open(const std::string& bytes) {
  auto o = std::make_unique<Opened>();
  o->fs.addFile(kPath, bytes);
  auto file = o->fs.openRead(kPath);
  o->result = readAttached(std::move(*file), o->doc);
  return o;
}

std::vector<std::string> linesOf(const Document& doc) {
  std::vector<std::string> lines;
  for (std::int32_t i = 1; i <= doc.lineCount; ++i) lines.push_back(readStretch(doc, lineStart(doc, i), lineLength(doc, i)));
  return lines;
}

TEST(RecordBlock, EveryLineKeepsItsOwnLineEnd) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    std::string terminator;  // the one all lines share, or empty
  } cases[] = {
      {"empty", "", {}, "\n"},
      {"LF", "one\ntwo\n", {"one", "two"}, "\n"},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}, "\r\n"},
      {"CR alone", "one\rtwo\r", {"one", "two"}, "\r"},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}, ""},
      {"no last line end", "x\ny", {"x", "y"}, "\n"},
      {"empty lines", "\n\r\n\r\r\n", {"", "", "", ""}, ""},
      {"CR LF split by nothing but a CR before it", "\r\r\n", {"", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = open(program(c.text));
    ASSERT_TRUE(o->result.ok()) << o->result.error();
    EXPECT_EQ(linesOf(o->doc), c.lines);
    EXPECT_EQ(o->doc.terminator, c.terminator);
    // Neither the padding before the index nor a missing last line end counts as text: "x\ny" is 3
    // bytes long.
    EXPECT_EQ(documentLength(o->doc), static_cast<std::int64_t>(c.text.size()));
    // The bytes of lines a to b with their line ends are the text's.
    if (!c.lines.empty()) {
      const std::int64_t from = lineStart(o->doc, 1);
      EXPECT_EQ(readStretch(o->doc, from, documentLength(o->doc)), c.text);
      // Where the last line has no end, the index may count one byte for it, so the next start may
      // lie one past the text: up to 4 for the 3 bytes of "x\ny".
      EXPECT_LE(nextLineStart(o->doc, o->doc.lineCount) - from, documentLength(o->doc) + 1);
    }
  }
}

TEST(RecordBlock, RecordsCharsetTabsAndHash) {
  DocumentRecord r;
  r.charset = Charset::Cp1252;
  r.tabWidth = 4;
  // No line here is 123 wide, so finding 123 again shows that the value is taken from the record
  // and not measured.
  r.longestLine = 123;
  r.hasHash = true;
  // The first and last hash bytes are set, so a copy cut short or shifted would show. They are not
  // the SHA-256 of the text, and the read still succeeds: opening does not compare the two.
  r.hash[0] = 0xAB, r.hash[31] = 0xCD;
  auto o = open(program("caf\xE9\n", r));
  ASSERT_TRUE(o->result.ok()) << o->result.error();
  EXPECT_EQ(o->doc.charset, Charset::Cp1252);
  EXPECT_EQ(o->doc.tabWidth, 4);
  EXPECT_EQ(o->doc.longestLine, 123);
  EXPECT_TRUE(o->doc.hasTextHash);
  EXPECT_EQ(o->doc.textHash, r.hash);
  EXPECT_EQ(documentLength(o->doc), 5);
  std::string out;
  ASSERT_TRUE(writeDocumentText(o->doc, [&](std::string_view piece) {
                out.append(piece);
                return true;
              }).ok());
  // A lone E9 is not valid UTF-8, so getting it back unchanged shows that the text is written out
  // without conversion.
  EXPECT_EQ(out, "caf\xE9\n");
}

// The logo's charset lies in the record, behind the logo: UTF-8 only for a
// logo that is UTF-8; a logo's bytes that are not are damage, not mojibake.
TEST(RecordBlock, RecordsTheLogosCharset) {
  // The lengths are passed explicitly because a NUL would otherwise end each literal at its first
  // byte. In the refused logo, "ok" and its LF fill row 1; C9 then needs a continuation byte and
  // CD is not one, so row 2 is named.
  const struct {
    const char* name;
    std::string logo;
    Charset charset;
    const char* reason;  // nullptr: read
  } cases[] = {
      {"UTF-8",
       std::string("\0\x1F\xE6\x97\xA5 caf\xC3\xA9\0\x9C"
                   "e\xCC\x81",
                   16),
       Charset::Utf8, nullptr},
      {"code page 437, valid UTF-8 as well",
       std::string("\0\x07"
                   "caf\xC3\xA9",
                   7),
       Charset::Cp437, nullptr},
      {"code page 437", std::string("\0\x07\xC9\xCD\xBB", 5), Charset::Cp437, nullptr},
      {"recorded UTF-8, row 2 is not", std::string("\0\x07ok\n\xC9\xCD", 7), Charset::Utf8,
       "the logo is recorded as UTF-8, and its row 2 is not"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentRecord r;
    r.logoCharset = c.charset;
    // The logo's size moves block 3, so the position given to the tail is worked out from the
    // encoded block.
    const std::string logoBlock = encodeLogoBlock(c.logo);
    auto o = open(testing::mzImage(600) + encodeGlyphBlock({}) + logoBlock +
                  recordProgramTail("text\n", r, 600 + 4 + logoBlock.size()));
    if (!c.reason) {
      ASSERT_TRUE(o->result.ok()) << o->result.error();
      EXPECT_EQ(o->result->logo, c.logo);
      EXPECT_EQ(o->result->logoCharset, c.charset);
    } else {
      EXPECT_EQ(o->result.error(), std::string("the attached document is damaged (") + c.reason + ")");
    }
  }
}

TEST(RecordBlock, LineAtPositionFindsTheLineOfEveryByte) {
  const std::string text = "ab\r\n\ncd\ref";
  auto o = open(program(text));
  ASSERT_TRUE(o->result.ok());
  const std::int64_t first = lineStart(o->doc, 1);
  // A line's end bytes belong to that line: 4 bytes for "ab" and CR LF, 1 for the empty line's LF,
  // 3 for "cd" and CR, 2 for "ef", which has no end.
  const std::int32_t expected[] = {1, 1, 1, 1, 2, 3, 3, 3, 4, 4};
  for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(lineAtPosition(o->doc, first + i), expected[i]) << i;
}

// Overwrites four bytes in place, so nothing behind them moves and the file keeps its length.
void putAt(std::string& s, std::size_t at, std::uint32_t v) {
  std::string field;
  layout::putU32(field, v);
  s.replace(at, 4, field);
}

// The record's check made again after a change: the record of a writer that
// put wrong values in it consistently, which the other fields must catch.
void reseal(std::string& s) { putAt(s, kBlock3 + layout::kRecordCheckAt, recordCheck(s.data() + kBlock3)); }

TEST(RecordBlock, RefusesWhatItCannotHold) {
  const std::string text = "one\ntwo\r\nthree\n";  // E = 0, 4, 9 | CR LF, 15, behind the text

  // The expected reasons show the order of the reader's checks. A bad form, count or charset is
  // named without reseal(), so it is caught before the record's check. A case aimed at a later
  // test, such as the file's length, must reseal or it would get the check's reason instead.
  // Changes at kE need no reseal, since the check does not cover the index.
  const struct {
    const char* name;
    void (*damage)(std::string&);
    const char* reason;
  } cases[] = {
      {"unknown form", [](std::string& s) { s[kBlock3 + 6] = 3; }, "block 3 is of an unknown form, 3"},
      {"negative count", [](std::string& s) { putAt(s, kBlock3 + 8, 0xFFFFFFFF); }, "the line count is negative"},
      {"more than 16,000,000 lines", [](std::string& s) { putAt(s, kBlock3 + 8, 16'000'001); },
       "more than 16000000 lines"},
      {"16,000,000 lines but no index for them",
       [](std::string& s) {
         // This is the largest count allowed, so the count itself passes and the file's length has
         // to refuse it: the index would need 16,000,001 entries of 4 bytes.
         putAt(s, kBlock3 + 8, 16'000'000);
         reseal(s);
       },
       "the file is cut short (its line index is missing)"},
      {"text bytes past the file",
       [](std::string& s) {
         putAt(s, kBlock3 + 16, 100);
         reseal(s);
       },
       "the file is cut short (its line index is missing)"},
      {"text of 2 GiB", [](std::string& s) { putAt(s, kBlock3 + 16, 0x80000000u); },
       "the text is recorded as 2 GiB or more"},
      {"unknown charset", [](std::string& s) { s[kBlock3 + 20] = 9; }, "the charset 9 is unknown"},
      {"tab width 101", [](std::string& s) { s[kBlock3 + 21] = 101; }, "the tab width 101 is above 100"},
      {"block shorter than its record", [](std::string& s) { putAt(s, kBlock3, 40); },
       "block 3 is 40 bytes long, the record 60"},
      // One more byte would start the text one byte late, its last byte taken
      // from the padding or the index.
      {"block one byte longer than its record", [](std::string& s) { s[kBlock3] ^= 1; },
       "block 3 is 61 bytes long, the record 60"},
      {"block four bytes longer than its record",
       [](std::string& s) {
         putAt(s, kBlock3, 64);
         reseal(s);
       },
       "block 3 is 64 bytes long, the record 60"},
      {"an unknown flag", [](std::string& s) { s[kBlock3 + 22] |= 2; }, "the record's flags are unknown"},
      {"an unknown logo charset", [](std::string& s) { s[kBlock3 + 23] = 2; }, "the logo's charset 2 is unknown"},
      {"a hash without its flag", [](std::string& s) { s[kBlock3 + 40] = 1; },
       "the record holds a SHA-256 that its flags do not"},
      // The fields nothing else vouches for.
      {"the hash flag set", [](std::string& s) { s[kBlock3 + 22] ^= 1; },
       "the record's check does not match its fields"},
      {"the charset UTF-8 read as code page 437", [](std::string& s) { s[kBlock3 + 20] ^= 1; },
       "the record's check does not match its fields"},
      {"the charset UTF-8 read as Latin-1", [](std::string& s) { s[kBlock3 + 20] ^= 2; },
       "the record's check does not match its fields"},
      {"the tab width", [](std::string& s) { s[kBlock3 + 21] ^= 1; }, "the record's check does not match its fields"},
      {"the logo's charset", [](std::string& s) { s[kBlock3 + 23] ^= 1; },
       "the record's check does not match its fields"},
      {"the widest line", [](std::string& s) { s[kBlock3 + 12] ^= 0x40; },
       "the record's check does not match its fields"},
      {"the check itself", [](std::string& s) { s[kBlock3 + 59] ^= 0x40; },
       "the record's check does not match its fields"},
      {"a byte after the index", [](std::string& s) { s += '\0'; }, "the file goes on past its line index"},
      {"text bytes one short, the last line end left out",
       [](std::string& s) {
         // 14 bytes are padded to 16 just as 15 are, so the index is still found in its place.
         // Only the fifteenth byte, the LF, now lies in the padding and gives the change away.
         putAt(s, kBlock3 + 16, 14);
         reseal(s);
       },
       "the bytes between the text and its line index are not zeros"},
      {"padding not zero", [](std::string& s) { s[kE - 1] = 'x'; },
       "the bytes between the text and its line index are not zeros"},
      {"text bytes short of the text",
       [](std::string& s) {
         // 11 bytes are padded to 12, so the index is looked for 4 bytes early and 4 bytes are
         // left over at the end. The length is tested before the padding, which is not zero here
         // either.
         putAt(s, kBlock3 + 16, 11);
         reseal(s);
       },
       "the file goes on past its line index"},
      {"line 1 not at the text", [](std::string& s) { putAt(s, kE, 1); },
       "line 1 does not start at the first text byte"},
      {"offsets going back", [](std::string& s) { putAt(s, kE + 8, 3); },
       "the line offsets do not increase at line 2"},
      {"a CR LF line end longer than its line", [](std::string& s) { putAt(s, kE + 8, 5 | 0x80000000u); },
       "the line offsets do not increase at line 2"},
      {"index ending before the text", [](std::string& s) { putAt(s, kE + 12, 14); },
       "the line index does not end where the text does"},
      {"a missing last line end of two bytes", [](std::string& s) { putAt(s, kE + 12, 16 | 0x80000000u); },
       "the line index does not end where the text does"},
      {"cut in the index", [](std::string& s) { s.resize(s.size() - 1); },
       "the file is cut short (its line index is missing)"},
      {"cut in the text", [](std::string& s) { s.resize(s.size() - 20); },
       "the file is cut short (its line index is missing)"},
  };
  // The undamaged program must read first, or a refusal below could have another cause than the
  // damage.
  ASSERT_TRUE(open(program(text))->result.ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = program(text);
    c.damage(bytes);
    auto o = open(bytes);
    EXPECT_EQ(o->result.error(), std::string("the attached document is damaged (") + c.reason + ")");
    // A refusal must leave no index in the document, even when the fault lies in the index itself.
    EXPECT_TRUE(o->doc.lineIndex.empty());
  }
}

// The largest document the index holds: 16,000,000 lines, each one byte and
// its LF, read and checked whole.
TEST(RecordBlock, SixteenMillionLines) {
  std::string text;
  text.reserve(32'000'000);
  for (int i = 0; i < kMaxLines; ++i) text += "x\n";
  auto o = open(program(text));
  ASSERT_TRUE(o->result.ok()) << o->result.error();
  EXPECT_EQ(o->doc.lineCount, kMaxLines);
  EXPECT_EQ(lineStart(o->doc, kMaxLines), o->doc.textStart + 1 + 2 * std::int64_t{kMaxLines - 1});
  EXPECT_EQ(lineLength(o->doc, kMaxLines), 1);
  EXPECT_EQ(lineAtPosition(o->doc, lineStart(o->doc, 12'345'678)), 12'345'678);
}

}  // namespace
}  // namespace dolv
