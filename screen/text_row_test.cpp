#include "screen/text_row.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake_terminal.h"
#include "screen/document_testing.h"
#include "text/cp437.h"

namespace dolv {
namespace {

// The program file's reads, by size.
class CountingFile : public RandomAccessFile {
 public:
  explicit CountingFile(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)) {}
  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    reads.push_back(count);
    return file_->readAt(offset, buffer, count);
  }
  std::uint64_t size() override { return file_->size(); }
  std::vector<std::size_t> reads;

 private:
  std::unique_ptr<RandomAccessFile> file_;
};

struct TextRowTest : ::testing::Test {
  FakeSystem system;
  FakeTerminal terminal{system};
  FakeFileSystem fs;
  Console console{terminal, system};
  Document doc;
  const TextRowColours colours{0x07, 0x3E, 0x0E};

  void load(const std::vector<std::string>& lines) {
    loadTestDocument(doc, fs, lines, "\n");
    doc.charset = Charset::Utf8;
    doc.tabWidth = 8;
  }
  void draw(std::int32_t line, std::int64_t left, int width, FoundSpan hit = {},
            const FindOccurrences* others = nullptr) {
    console.clearScreen();
    std::int64_t fileEnd = INT64_MAX;
    drawTextRow(console, 2, doc, line, left, width, colours, hit, others, fileEnd);
  }
  // Row 2 as UTF-8, the right halves of wide characters left out.
  std::string shown() {
    std::string text;
    for (int c = 1; c <= console.columns(); ++c) {
      const Cell cell = console.readCell(2, c);
      if (cell.character == 0) continue;
      appendUtf8(text, cell.character);
      for (char32_t mark : cell.marks)
        if (mark != 0) appendUtf8(text, mark);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::string attributes(int from, int to) {
    std::string out;
    for (int c = from; c <= to; ++c) {
      const std::uint8_t a = console.readCell(2, c).attribute;
      out += a == colours.text ? '.' : a == colours.found ? 'F' : a == colours.other ? 'o' : a == 0x70 ? 'R' : '?';
    }
    return out;
  }
};

TEST_F(TextRowTest, Utf8CharactersAtBothEdges) {
  load({"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ok", "Caf\x65\xcc\x81 \xf0\x9f\x98\x80!", "a\tb"});
  draw(1, 0, 80);
  EXPECT_EQ(shown(), "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ok");
  EXPECT_EQ(console.readCell(2, 1).width, 2);
  draw(1, 1, 4);  // 日 cut on the left, 語 on the right
  EXPECT_EQ(shown(), " \xe6\x9c\xac");
  EXPECT_EQ(console.readCell(2, 1).character, U' ');
  draw(2, 0, 80);
  EXPECT_EQ(shown(), "Cafe\xcc\x81 \xf0\x9f\x98\x80!");
  draw(3, 0, 80);
  EXPECT_EQ(shown(), "a       b");
}

TEST_F(TextRowTest, VisibleFormsAreReversed) {
  load({"Fran\xe7ois"});
  draw(1, 0, 80);
  EXPECT_EQ(shown(), "Fran<E7>ois");
  EXPECT_EQ(attributes(1, 12), "....RRRR....");
}

TEST_F(TextRowTest, TheHitCoversTheCellsOfItsCharacters) {
  load({"ab \xe6\x97\xa5\xe6\x9c\xac cd \xe6\x97\xa5\xe6\x9c\xac"});
  // The hit is 日本 at byte 3, 6 bytes; the other occurrence is at byte 13.
  const FindOccurrences others = [](std::string_view bytes, std::vector<FoundSpan>& out) {
    for (std::size_t at = bytes.find("\xe6\x97\xa5\xe6\x9c\xac"); at != std::string_view::npos;
         at = bytes.find("\xe6\x97\xa5\xe6\x9c\xac", at + 1))
      out.push_back({static_cast<std::int32_t>(at), 6});
  };
  draw(1, 0, 80, {3, 6}, &others);
  EXPECT_EQ(attributes(1, 15), "...FFFF....oooo");
  // The hit's first character cut by the left edge: no overlay; what shows
  // of it is an occurrence as the others are.
  draw(1, 4, 20, {3, 6}, &others);
  EXPECT_EQ(attributes(1, 4), "ooo.");
  draw(1, 4, 20, {3, 6}, nullptr);
  EXPECT_EQ(attributes(1, 4), "....");
  draw(1, 0, 80, {3, 6}, nullptr);
  EXPECT_EQ(attributes(1, 15), "...FFFF........");
}

// The wrap view: each row shows its part of the line only, and the hit
// shows on both sides of a break.
TEST_F(TextRowTest, WrappedRowsShowTheirPartAndTheHitAcrossTheBreak) {
  load({"abc de\xe6\x97\xa5"});
  HeldLine held("abc de\xe6\x97\xa5");
  const std::vector<std::int64_t> rows = wrapRows({Charset::Utf8, 8}, held, 9, 6);
  ASSERT_EQ(rows, (std::vector<std::int64_t>{0, 4}));
  std::int64_t fileEnd = INT64_MAX;
  console.clearScreen();
  drawWrappedRow(console, 2, doc, 1, rows[0], rows[1], 6, colours, {2, 3}, nullptr, fileEnd);
  EXPECT_EQ(shown(), "abc");
  EXPECT_EQ(attributes(1, 4), "..FF");
  console.clearScreen();
  // The row after the first: its mark, then its text a column on.
  drawWrappedRow(console, 2, doc, 1, rows[1], INT64_MAX, 6, colours, {2, 3}, nullptr, fileEnd);
  EXPECT_EQ(shown(), "\u2192de\xe6\x97\xa5");
  EXPECT_EQ(attributes(1, 5), ".F...");
}

// A line of 2,000,000 bytes, shown far to the right: the row shows the
// right stretch, read in pieces no larger than 64 KB.
TEST_F(TextRowTest, ALongLineAtAnyColumn) {
  std::string line;
  while (line.size() < 2'000'000) line += "ab\xe6\x97\xa5\xc3\xa9";  // 7 bytes, 5 columns
  load({line, "next"});
  CountingFile* file = new CountingFile(std::move(doc.programFile));
  doc.programFile.reset(file);
  draw(1, 1'000'000, 80);
  std::string expected;
  for (int i = 0; i < 16; ++i) expected += "ab\xe6\x97\xa5\xc3\xa9";
  EXPECT_EQ(shown(), expected);
  for (std::size_t read : file->reads) EXPECT_LE(read, 64u * 1024);
  EXPECT_LE(file->reads.size(), 40u);
  // Scrolled on, and back: read on from the places found before.
  for (std::int64_t left : {1'000'005, 1'000'000}) {
    SCOPED_TRACE(left);
    file->reads.clear();
    draw(1, left, 80);
    EXPECT_EQ(shown(), expected);
    EXPECT_LE(file->reads.size(), 1u);
  }
}

}  // namespace
}  // namespace dolv
