/*
 * Builds small program images in a fake file system, attaches them through readAttached and checks
 * line lookup and text reads at their edges. Each test gets its own document from open(). The
 * window tests must call fetchTextWindow before cutLine, which sees only the bytes last fetched,
 * while readStretch reads the file directly.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include "document/container.h"
#include "document/document_testing.h"
#include "document/image_testing.h"
#include "platform/fake_file_system.h"

namespace dolv {
namespace {

// Members are destroyed in reverse order, so doc, which holds the open file, goes before fs.
struct Opened {
  FakeFileSystem fs;
  Document doc;
};

std::unique_ptr<Opened> open(const testing::ProgramImage& p) {
  auto o = std::make_unique<Opened>();
  o->fs.addFile("/exe", p.bytes());
  auto file = o->fs.openRead("/exe");
  auto read = readAttached(std::move(*file), o->doc);
  // A failed read is recorded but does not stop the test, since ASSERT needs a void function.
  EXPECT_TRUE(read.ok()) << read.error();
  return o;
}

std::vector<std::string> numberedLines(int count, int width) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    std::string line = std::to_string(i);
    line.resize(width, '-');
    lines.push_back(line);
  }
  return lines;
}

TEST(Document, WindowNearTheStartBeginsAtPositionOne) {
  auto o = open(testing::withLines(numberedLines(300, 30)));
  Document& doc = o->doc;
  std::int64_t p = lineStart(doc, 3);
  ASSERT_LT(p, 1000 + 1024 + 300);
  // 500 - 1000 is negative, so the start is clamped to 1.
  fetchTextWindow(doc, 500);
  EXPECT_EQ(doc.windowStart, 1);
  EXPECT_EQ(doc.textWindow.size(), 6000u);
  // A top line deep enough in gets its 1000 bytes of lead.
  fetchTextWindow(doc, p);
  EXPECT_EQ(doc.windowStart, p - 1000);
  EXPECT_EQ(cutLine(doc, p - doc.windowStart + 1, lineLength(doc, 3)), "3" + std::string(29, '-'));
}

TEST(Document, WindowNearTheEndIsShortAndLinesBehindItAreEmpty) {
  auto o = open(testing::withLines(numberedLines(200, 40)));
  Document& doc = o->doc;
  std::int64_t p = lineStart(doc, 190);
  fetchTextWindow(doc, p);
  EXPECT_EQ(doc.windowStart, p - 1000);
  EXPECT_EQ(static_cast<std::int64_t>(doc.textWindow.size()), documentLength(doc) + doc.textStart - (p - 1001));
  std::int64_t r = p - doc.windowStart + 1;
  for (int line = 190; line <= 200; ++line) {
    EXPECT_EQ(cutLine(doc, r, lineLength(doc, line)), std::to_string(line) + std::string(37, '-'));
    r += nextLineStart(doc, line) - lineStart(doc, line);
  }
  // Eleven lines of 42 bytes move r from 1001 to 1463, one past the 1462 bytes held.
  EXPECT_EQ(cutLine(doc, r, 40), "");
  EXPECT_EQ(cutLine(doc, static_cast<std::int32_t>(doc.textWindow.size()), 40).size(), 1u);
  EXPECT_EQ(cutLine(doc, 0, 3), cutLine(doc, 1, 3));
  EXPECT_EQ(cutLine(doc, 5, 0), "");
}

TEST(Document, ReadStretchAndBufferStopAtTheEnd) {
  auto o = open(testing::withLines({"abc", "def"}));
  Document& doc = o->doc;
  std::int64_t end = doc.textStart + documentLength(doc);  // position of the last byte
  EXPECT_EQ(readStretch(doc, lineStart(doc, 2), 100), "def\r\n");
  EXPECT_EQ(readStretch(doc, end + 1, 10), "");
  EXPECT_EQ(readStretch(doc, 0, 10), "");
  // The huge count is cut to the one byte left before anything is allocated.
  EXPECT_EQ(readStretch(doc, end, INT64_MAX), "\n");
  std::string buffer = "XXXXXXXX";
  EXPECT_EQ(readIntoBuffer(doc, lineStart(doc, 2), buffer), 5u);
  EXPECT_EQ(buffer, "def\r\nXXX");
}

TEST(Document, LineAccessOutsideTheIndexIsHarmless) {
  auto o = open(testing::withLines({"abc"}));
  EXPECT_EQ(lineLength(o->doc, 0), 0);
  EXPECT_EQ(lineStart(o->doc, kMaxLines + 1), 0);
  EXPECT_EQ(lineLength(o->doc, -3), 0);
}

}  // namespace
}  // namespace dolv
