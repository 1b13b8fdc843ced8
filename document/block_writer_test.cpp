#include "document/block_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "document/container.h"
#include "document/document_testing.h"
#include "document/image_testing.h"
#include "platform/fake_file_system.h"

namespace dolv {
namespace {

// Attaches `text` behind an MZ image with the writer and reads it back.
struct RoundTrip {
  FakeFileSystem fs;
  Document doc;
};

std::unique_ptr<RoundTrip> attach(const std::string& text) {
  auto index = indexText(text);
  EXPECT_TRUE(index.ok()) << index.error();
  auto t = std::make_unique<RoundTrip>();
  t->fs.addFile("/exe", testing::mzImage(600) + encodeGlyphBlock({}) + encodeLogoBlock("") +
                            encodeDocumentBlock(*index) + text);
  auto file = t->fs.openRead("/exe");
  auto read = readAttached(std::move(*file), t->doc);
  EXPECT_TRUE(read.ok()) << read.error();
  return t;
}

std::vector<std::string> linesOf(const Document& doc) {
  std::vector<std::string> lines;
  for (int i = 1; i <= doc.lineCount; ++i) lines.push_back(readStretch(doc, lineStart(doc, i), lineLength(doc, i)));
  return lines;
}

TEST(BlockWriter, IndexesTexts) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* name;
    std::string text;
    std::string terminator;
    Lines lines;
    int longest;
  } cases[] = {
      {"CR LF", "one\r\n\r\nthree\r\n", "\r\n", {"one", "", "three"}, 5},
      {"LF", "one\n\nthree\n", "\n", {"one", "", "three"}, 5},
      {"CR LF, no final line end", "one\r\nlast", "\r\n", {"one", "last"}, 4},
      {"LF, no final line end", "one\nlonger last", "\n", {"one", "longer last"}, 11},
      {"CR LF keeps a lone LF inside its line", "a\r\nb\nc\r\n", "\r\n", {"a", "b\nc"}, 3},
      {"LF keeps a CR inside its line", "a\nb\r\n", "\n", {"a", "b\r"}, 2},
      {"empty", "", "\n", {}, 0},
      {"one line end", "\r\n", "\r\n", {""}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = attach(c.text);
    EXPECT_EQ(t->doc.terminator, c.terminator);
    EXPECT_EQ(linesOf(t->doc), c.lines);
    EXPECT_EQ(t->doc.longestLine, c.longest);
    std::string out;
    ASSERT_TRUE(writeDocumentText(t->doc, [&](std::string_view piece) {
                  out.append(piece);
                  return true;
                }).ok());
    EXPECT_EQ(out, c.text);
  }
}

TEST(BlockWriter, RefusesWhatTheViewerCannotShow) {
  std::string many;
  for (int i = 0; i < 16001; ++i) many += "x\n";
  EXPECT_EQ(indexText(many).error(), "line 16001: more than 16000 lines");
  std::string exactly;
  for (int i = 0; i < 16000; ++i) exactly += "x\r\n";
  EXPECT_TRUE(indexText(exactly).ok());
  std::string wide = "short\n" + std::string(6000, 'w') + "\n";
  EXPECT_EQ(indexText(wide).error(), "line 2: 6000 bytes long (at most 5999)");
  EXPECT_TRUE(indexText(std::string(5999, 'w')).ok());
  EXPECT_EQ(indexText("a\n" + std::string(6000, 'w')).error(), "line 2: 6000 bytes long (at most 5999)");
}

// Pieces split anywhere, a CR LF across two of them included, index as the
// whole text does; a CR-only terminator given up front ends lines at each CR.
TEST(BlockWriter, IndexesTextsInPieces) {
  auto same = [](const TextIndex& a, const TextIndex& b) {
    return a.terminator == b.terminator && a.lineCount == b.lineCount && a.longestLine == b.longestLine &&
           a.offsets == b.offsets;
  };
  for (std::string text : {"one\r\n\r\nthree\r\nlast", "a\nb\r\nc\n", "\r\r\nx\r\n", "no end at all"}) {
    SCOPED_TRACE(text);
    const TextIndex whole = *indexText(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      LineIndexer indexer;
      ASSERT_TRUE(indexer.add(std::string_view(text).substr(0, cut)).ok());
      ASSERT_TRUE(indexer.add(std::string_view(text).substr(cut)).ok());
      EXPECT_TRUE(same(*indexer.finish(), whole)) << "cut at " << cut;
    }
  }
  LineIndexer cr("\r");
  ASSERT_TRUE(cr.add("one\rtwo\r").ok());
  ASSERT_TRUE(cr.add("\rlast").ok());
  TextIndex index = *cr.finish();
  EXPECT_EQ(index.lineCount, 4);
  EXPECT_EQ(index.offsets, (std::vector<std::int32_t>{0, 4, 8, 9, 14}));
}

// A real text: the user guide, four times over (some 45 KB of LF lines).
std::string guideText() {
  const char* root = std::getenv("DOLV_TEST_DATA");
  std::ifstream in(std::string(root ? root : ".") + "/docs/guide.txt", std::ios::binary);
  std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GT(guide.size(), 10000u);
  EXPECT_EQ(guide.back(), '\n');
  return guide + guide + guide + guide;
}

// A program file cut short (a partial copy or download) is refused, naming the
// first line it does not hold whole; losing no more than the last line's line
// end is what a text without a final line end looks like, and it reads whole.
TEST(BlockWriter, ProgramCutShortIsDamaged) {
  const std::string guide = guideText();
  const std::string noFinalEnd = guide.substr(0, guide.size() - 1);
  const std::string crlf = "first\r\nsecond line\r\nlast\r\n";
  const struct {
    const char* name;
    std::string text;
    std::size_t cut;  // bytes taken off the end of the program file
    bool whole;       // read, every line as in the text (a last line the file lacks wholly: empty)
  } cases[] = {
      {"the guide", guide, 0, true},
      {"the guide by 1: its last line end", guide, 1, true},
      {"the guide by 2", guide, 2, false},
      {"the guide by 100", guide, 100, false},
      {"the guide by 35000", guide, 35000, false},
      {"no final line end", noFinalEnd, 0, true},
      {"no final line end, by 1", noFinalEnd, 1, false},
      {"CR LF by 1", crlf, 1, true},
      {"CR LF by 2: the whole last line end", crlf, 2, true},
      {"CR LF by 3", crlf, 3, false},
      {"CR LF by all of its last line: it shows empty", crlf, 6, true},
      {"CR LF by all of its last line and into the line before", crlf, 9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto index = indexText(c.text);
    ASSERT_TRUE(index.ok()) << index.error();
    std::string program =
        testing::mzImage(600) + encodeGlyphBlock({}) + encodeLogoBlock("") + encodeDocumentBlock(*index) + c.text;
    program.resize(program.size() - c.cut);
    FakeFileSystem fs;
    fs.addFile("/exe", program);
    Document doc;
    auto file = fs.openRead("/exe");
    auto read = readAttached(std::move(*file), doc);
    if (c.whole) {
      ASSERT_TRUE(read.ok()) << read.error();
      std::vector<std::string> lines;
      const std::string& terminator = index->terminator;
      for (std::size_t from = 0; from < c.text.size();) {
        std::size_t end = std::min(c.text.find(terminator, from), c.text.size());
        lines.push_back(from + c.cut >= c.text.size() ? "" : c.text.substr(from, end - from));
        from = end + terminator.size();
      }
      EXPECT_EQ(linesOf(doc), lines);
      continue;
    }
    // The file ends inside this line: the lines before it are held whole.
    const std::string held = c.text.substr(0, c.text.size() - c.cut);
    std::size_t wholeLines = 0;
    for (std::size_t at = held.find(index->terminator); at != std::string::npos;
         at = held.find(index->terminator, at + index->terminator.size()))
      ++wholeLines;
    EXPECT_EQ(read.error(), "the attached document is damaged (the text is cut short at line " +
                                std::to_string(wholeLines + 1) + " of " + std::to_string(index->lineCount) + ")");
    EXPECT_FALSE(doc.programFile);
  }
}

}  // namespace
}  // namespace dolv
