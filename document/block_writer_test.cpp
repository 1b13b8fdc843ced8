#include "document/block_writer.h"

#include <gtest/gtest.h>

#include "document/container.h"
#include "document/test_image.h"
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
    ASSERT_TRUE(writeDocumentText(t->doc, [&](std::string_view piece) { out.append(piece); }).ok());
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

}  // namespace
}  // namespace dolv
