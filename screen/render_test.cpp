/*
 * Draws small in-memory documents onto a console backed by a fake terminal and checks the
 * resulting cells, both characters and colours. A test loads a document, sets the shared view,
 * mark, search and run records, calls draw() and reads the cells back through row() and attr().
 * Since redrawScreen also writes to some of those records, consecutive draws in one test depend on
 * each other. Some tests wrap the document's file to count its reads, and the longest one compares
 * thousands of random incremental redraws with complete ones.
 */
#include "screen/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "platform/fake_terminal.h"
#include "screen/document_testing.h"
#include "text/cp437.h"

namespace dolv {
namespace {

struct RenderTest : ::testing::Test {
  FakeSystem system;
  FakeTerminal terminal{system};
  FakeFileSystem fs;
  Console console{terminal, system};
  Document doc;
  ViewState view;
  MarkRange marks;
  SearchState search;
  RunValues run;
  ColourTable colours;
  std::string title = "Title";
  std::string date;

  RenderTest() {
    // Row 0 is only a placeholder, so that k indexes the table and colours.entry alike; entry 0
    // keeps its default.
    const int values[6][2] = {{7, 0}, {15, 0}, {15, 1}, {15, 7}, {14, 3}, {12, 7}};
    for (int k = 1; k <= 5; ++k) colours.entry[k] = {values[k][0], values[k][1], makeAttribute(values[k][0], values[k][1])};
    run.keyHintLine = "== Press F1 for Help, PgDn, PgUp, Esc to Quit ==================================";
    // The two backslashes and the blanks between them make a title field of 44 columns, so the
    // text after it starts at column 47.
    run.statusTemplate = "==\\                                          \\ Line #####:##### Col ####:####===";
  }
  void draw() {
    RenderInputs in{doc, view, marks, search, run, colours, title, date};
    redrawScreen(console, in);
  }
  std::string row(int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(unicodeToCp437(console.readCell(r, c).character));
    // Trailing blanks are cut. On a blank row find_last_not_of gives npos, which plus 1 wraps to
    // 0, so the result is the empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::uint8_t attr(int r, int c) { return console.readCell(r, c).attribute; }
};

TEST_F(RenderTest, ShortDocumentLeavesRowsBlankAndShowsPosition) {
  loadTestDocument(doc, fs, numberedLines(10));
  draw();
  EXPECT_EQ(row(1), run.keyHintLine);
  EXPECT_EQ(row(2), "line 1");
  EXPECT_EQ(row(11), "line 10");
  EXPECT_EQ(row(12), "");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "==Title" + std::string(39, ' ') + " Line     1:   10 Col    1:   7===");
  EXPECT_EQ(attr(25, 1), colours.status().attribute);
  EXPECT_EQ(attr(1, 80), colours.status().attribute);
  EXPECT_EQ(attr(5, 40), colours.regular().attribute);
}

TEST_F(RenderTest, MarkedTextColoursOnlyTheWrittenCells) {
  loadTestDocument(doc, fs, {"one", "abcde", "", "four"});
  // Document line n stands on row n + 1 while the top line is 1, so the marks cover rows 3 and 4.
  // "abcde" fills columns 1 to 5, which leaves column 6 unmarked.
  marks = {2, 3};
  draw();
  EXPECT_EQ(attr(3, 1), colours.marked().attribute);
  EXPECT_EQ(attr(3, 5), colours.marked().attribute);
  EXPECT_EQ(attr(3, 6), colours.regular().attribute);
  EXPECT_EQ(attr(4, 1), colours.regular().attribute);  // an empty marked line shows no mark
  EXPECT_EQ(attr(2, 1), colours.regular().attribute);
}

TEST_F(RenderTest, RulerLabelsTheColumns) {
  view.rulerOn = 1;
  const struct {
    int left;
    // The point of a label stands on the column it names: for 10.0 the digits are at 98 and 99,
    // the point at 100 and the zero at 101. With left column 100 the digits are off the screen and
    // the row starts with the point.
    std::string start;  // with '=' for 209 and '+' for 216
  } cases[] = {
      {1, "====+===1.0===+===2.0"},
      {95, "+==10.0===+==11.0="},
      {100, ".0===+==11.0="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    view.leftColumn = static_cast<std::int16_t>(c.left);
    draw();
    std::string shown = row(1).substr(0, c.start.size());
    for (char& ch : shown) {
      // The cast matters where char is signed: there the byte would compare as a negative number
      // and never equal 209.
      if (static_cast<unsigned char>(ch) == 209) ch = '=';
      if (static_cast<unsigned char>(ch) == 216) ch = '+';
    }
    EXPECT_EQ(shown, c.start);
  }
  view.leftColumn = 1;
  draw();
  // Index 78 is column 79. The label 8.0 spans columns 79 to 81, so the screen edge cuts its zero.
  EXPECT_EQ(row(1).substr(78, 2), "8.");
}

TEST_F(RenderTest, FoundTextOverlayFollowsItsVisibilityRules) {
  loadTestDocument(doc, fs, {std::string(29, '.') + "FOUND" + std::string(100, '.')});
  search.searchText = "FOUND";
  search.foundLength = 5;
  search.foundLine = 1;
  search.foundColumn = 30;
  // The found text covers document columns 30 to 34; with left column 25 its first cell is 30 - 25
  // + 1 = 6 and its last is 10.
  view.leftColumn = 25;
  draw();
  EXPECT_EQ(attr(2, 5), colours.regular().attribute);
  EXPECT_EQ(attr(2, 6), colours.found().attribute);
  EXPECT_EQ(attr(2, 10), colours.found().attribute);
  EXPECT_EQ(attr(2, 11), colours.regular().attribute);
  // The hit now starts one column left of the screen. No part of it is overlaid, although its last
  // four characters are still in view.
  view.leftColumn = 31;
  draw();
  for (int c = 1; c <= 80; ++c) EXPECT_NE(attr(2, c), colours.found().attribute);
}

TEST_F(RenderTest, OverlayIsCutAtTheScreenEdge) {
  loadTestDocument(doc, fs, {std::string(78, '.') + "FOUND"});
  // The hit covers columns 79 to 83. Only two cells fit, and the other three must not run on into
  // the start of row 3.
  search = {"FOUND", 0, 1, 1, 79, 5, {}};
  draw();
  EXPECT_EQ(attr(2, 79), colours.found().attribute);
  EXPECT_EQ(attr(2, 80), colours.found().attribute);
  EXPECT_EQ(attr(3, 1), colours.regular().attribute);
}

TEST_F(RenderTest, ControlBytesAreOneCellEach) {
  // The tab must not expand and the escape sequence must not act: the eight characters take eight
  // cells and read back unchanged.
  loadTestDocument(doc, fs, {"a\tb\x1b[2Jc"});
  draw();
  EXPECT_EQ(row(2), "a\tb\x1b[2Jc");
}

// The program file's reads, each as (file position, byte count).
class CountingFile : public RandomAccessFile {
 public:
  explicit CountingFile(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)) {}
  Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    // The position is stored counting from 1. The count is the one asked for, recorded before the
    // read, so a short read at the end of the file still shows its full request.
    reads.push_back({static_cast<std::int64_t>(offset) + 1, static_cast<std::int64_t>(count)});
    return file_->readAt(offset, buffer, count);
  }
  std::uint64_t size() override { return file_->size(); }
  std::vector<std::pair<std::int64_t, std::int64_t>> reads;

 private:
  std::unique_ptr<RandomAccessFile> file_;
};

CountingFile& countReads(Document& doc) {
  auto counting = std::make_unique<CountingFile>(std::move(doc.programFile));
  // The reference is taken before ownership moves into the document. It stays usable only as long
  // as the document keeps this wrapper as its programFile.
  CountingFile& file = *counting;
  doc.programFile = std::move(counting);
  return file;
}

// Line i of a long-line document: its number, then letters that differ from
// line to line and column to column, so a row showing the wrong stretch shows.
std::string longLine(int i, int length) {
  std::string line = std::to_string(i) + ":";
  for (int c = static_cast<int>(line.size()); c < length; ++c) line += static_cast<char>('a' + (i * 7 + c) % 26);
  // Cuts the number prefix when the length asked for is shorter than it; length 0 gives an empty
  // line.
  line.resize(static_cast<std::size_t>(length));
  return line;
}

// Every row shows its line, however long the lines: at the left edge,
// scrolled right to the end of the longest line, and with the last line of
// the document on the screen. No read is larger than the 6000-byte window.
TEST_F(RenderTest, EveryRowShowsItsLine) {
  const struct {
    const char* name;
    std::vector<int> lengths;  // line lengths, repeated
    int pageLines;
  } documents[] = {
      {"300 bytes", {300}, 20},
      {"400 bytes", {400}, 20},
      {"1600 bytes", {1600}, 20},
      {"5999 bytes", {5999}, 20},
      {"5999 bytes, 50 rows", {5999}, 45},
      {"long, empty and short lines mixed", {5999, 0, 12, 3000, 81}, 20},
  };
  for (const auto& d : documents) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back(longLine(i, d.lengths[(i - 1) % d.lengths.size()]));
    loadTestDocument(doc, fs, lines);
    CountingFile& file = countReads(doc);
    view.pageLines = static_cast<std::int16_t>(d.pageLines);
    // Five more rows than pageLines: the text takes pageLines + 3 of them, from row 2 to row
    // pageLines + 4, between the first row and the status line.
    console.setScreenRows(d.pageLines + 5);
    const int longest = *std::max_element(d.lengths.begin(), d.lengths.end());
    const struct {
      const char* name;
      int top, left;
    } views[] = {
        {"top, left edge", 1, 1},
        {"top, at the line's end", 1, longest - 79},
        {"further down, in the middle", 17, longest / 2},
        {"end of the document", 60 - d.pageLines, 1},
        {"end of the document, at the line's end", 60 - d.pageLines, longest - 79},
        {"last line alone", 60, longest - 79},
    };
    for (const auto& v : views) {
      SCOPED_TRACE(std::string(d.name) + ", " + v.name);
      view.topLine = static_cast<std::int16_t>(v.top);
      view.leftColumn = static_cast<std::int16_t>(v.left);
      file.reads.clear();
      draw();
      for (int r = 2; r <= d.pageLines + 4; ++r) {
        const int line = v.top + r - 2;
        const std::string& text = line <= 60 ? lines[line - 1] : std::string();
        // A line that ends before the left column shows as an empty row. The size check also keeps
        // substr from throwing when its start lies past the end of the text.
        std::string shown = text.size() >= static_cast<std::size_t>(v.left) ? text.substr(v.left - 1, 80) : "";
        ASSERT_EQ(row(r), shown) << "row " << r << ", line " << line;
      }
      for (const auto& read : file.reads) EXPECT_LE(read.second, kWindowBytes);
    }
  }
}

// A screen of short lines costs one read, of the window.
TEST_F(RenderTest, ShortLinesCostOneRead) {
  loadTestDocument(doc, fs, numberedLines(2000));
  CountingFile& file = countReads(doc);
  view.topLine = 100;
  draw();
  EXPECT_EQ(row(24), "line 122");
  // This has to be an ASSERT, because the next line indexes the first read.
  ASSERT_EQ(file.reads.size(), 1u);
  EXPECT_EQ(file.reads[0].second, kWindowBytes);
}

// A file that shrank after it was opened: the rows past its end show empty,
// and the redraw does not go on reading for each of them.
TEST_F(RenderTest, RowsPastTheEndOfTheFileShowEmpty) {
  std::vector<std::string> lines(24, std::string(3000, 'x'));
  loadTestDocument(doc, fs, lines);
  fs.replaceContent("/doc", std::string(1000, 'M') + lines[0] + "\r\n" + lines[1].substr(0, 40));
  CountingFile& file = countReads(doc);
  draw();
  EXPECT_EQ(row(2), std::string(80, 'x'));
  EXPECT_EQ(row(3), std::string(40, 'x'));
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(24), "");
  EXPECT_LE(file.reads.size(), 2u);
}

TEST_F(RenderTest, WideStatusValuesStayOnTheStatusRow) {
  loadTestDocument(doc, fs, numberedLines(3));
  // Six digits do not fit the four-place field. By the rule of fitStatusTemplate the field grows
  // by 2 and the title field shrinks from 44 to 42, which keeps the row at 80 columns.
  doc.longestLine = 123456;
  draw();
  EXPECT_EQ(row(25).size(), 80u);
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(2), "line 1");
}

TEST_F(RenderTest, KeptRowSurvivesOneRedraw) {
  loadTestDocument(doc, fs, numberedLines(30));
  draw();
  console.writeCells("String \"x\" not found", 2, 1, 31, false);
  run.keepRow = 2;
  draw();
  EXPECT_EQ(row(2), "String \"x\" not found");
  // The test does not reset keepRow, so the redraw before this one must have used it up; otherwise
  // the message would stay.
  draw();
  EXPECT_EQ(row(2), "line 1");
}

// A redraw that moves the text rows it drew before leaves the very cells a
// redraw from nothing draws, through scrolls of every size, long lines,
// marks, a found text, colour and ruler changes, messages on the screen and
// screen sizes; and the damage record it hands over stays true (the fake
// terminal checks it at every present).
TEST_F(RenderTest, MovedRowsMatchAFullRedraw) {
  // A fixed seed makes a failing step repeatable. The plain remainder in pick keeps the sequence
  // the same with any standard library, which the library's distributions do not promise.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<std::string> lines;
  for (int i = 1; i <= 400; ++i) {
    const int lengths[] = {0, 5, 40, 79, 80, 81, 200, 3000, 5999};
    // Four lines in five take one of the first five lengths, at most 80. The rest draw from all
    // nine, so about 9 in 100 are longer than 80.
    lines.push_back(longLine(i, lengths[pick(100) < 80 ? pick(5) : pick(9)]));
  }
  const struct {
    const char* name;
    bool shrunk;  // the file ends inside line 300
    int columns;
  } files[] = {{"whole file", false, 80}, {"file shrank", true, 80}, {"whole file, 200 columns", false, 200}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    loadTestDocument(doc, fs, lines);
    if (file.shrunk) {
      std::string text;
      for (int i = 0; i < 299; ++i) text += lines[static_cast<std::size_t>(i)] + "\r\n";
      fs.replaceContent("/doc", std::string(1000, 'M') + text + "partial");
    }
    FakeSystem otherSystem;
    FakeTerminal otherTerminal{otherSystem};
    Console reference{otherTerminal, otherSystem};
    ASSERT_TRUE(console.enterFullScreen());
    console.setScreenSize(25, file.columns);
    reference.setScreenSize(25, file.columns);
    // Drops the previous file's scroll position and its record of drawn rows. Marks, search and
    // colours carry over from one file to the next.
    view = ViewState{};
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      switch (pick(20)) {
        case 0:
          view.topLine = static_cast<std::int16_t>(1 + pick(doc.lineCount));
          break;
        case 1:
          view.leftColumn = static_cast<std::int16_t>(pick(3) ? 1 : 1 + pick(100));
          break;
        case 2:
          marks.markTop = static_cast<std::int16_t>(pick(3) ? 0 : 1 + pick(doc.lineCount));
          // The range may reach up to 29 lines below its top, and so past the last line of the
          // document; 0 in both fields means no marks.
          marks.markBottom = static_cast<std::int16_t>(marks.markTop ? marks.markTop + pick(30) : 0);
          break;
        case 3:
          search.searchText = std::string(1 + pick(10), 'x');
          search.foundLength = static_cast<std::int32_t>(search.searchText.size());
          // The hit can fall below the last text row, and its column can lie at or beyond the
          // screen's right edge, so hidden and cut overlays occur too.
          search.foundLine = static_cast<std::int16_t>(view.topLine + pick(30));
          search.foundColumn = static_cast<std::int16_t>(1 + pick(90));
          break;
        case 4:
          view.rulerOn = static_cast<std::int16_t>(1 - view.rulerOn);
          break;
        case 5: {
          const int k = 1 + pick(5);
          colours.entry[k].foreground = pick(16);
          // The attribute is the packed form of both colours and has to be made anew when one of
          // them changes.
          colours.entry[k].attribute = makeAttribute(colours.entry[k].foreground, colours.entry[k].background);
          break;
        }
        case 6: {
          // A message on a row, kept through the next redraw or not.
          const int r = 1 + pick(console.rows()), column = 1 + pick(70);
          // Both consoles get the message, since a kept row shows whatever was there before. If it
          // is not kept, the redraw must replace it rather than move it along with the text.
          for (Console* c : {&console, &reference}) c->writeCells("a message", r, column, 0x4f, false);
          if (pick(2)) run.keepRow = r;
          break;
        }
        case 7:
          if (pick(10) == 0) {
            const int rows[] = {25, 43, 50};
            const int r = rows[pick(3)];
            for (Console* c : {&console, &reference}) c->setScreenRows(r);
            view.pageLines = static_cast<std::int16_t>(r - 5);
          }
          break;
        default: {
          // Single-line steps are listed twice to make them frequent. A move of pageLines + 2
          // leaves exactly one text row in common with the screen before, and 50 leaves none at
          // any of the sizes used.
          const int moves[] = {1, -1, 1, -1, 2, -3, view.pageLines, -view.pageLines, view.pageLines + 2, 50};
          view.topLine = static_cast<std::int16_t>(std::clamp(view.topLine + moves[pick(10)], 1, 400));
          break;
        }
      }
      // Saved before draw(), which uses keepRow up; the reference redraw needs the same value.
      const int keepRow = run.keepRow;
      draw();
      RunValues referenceRun = run;
      referenceRun.keepRow = keepRow;
      ViewState referenceView = view;
      // Without a valid record of earlier rows the reference is drawn from nothing. Working on
      // copies keeps that redraw from touching the records the next step of the tested console
      // relies on.
      referenceView.drawn.valid = false;
      RenderInputs in{doc, referenceView, marks, search, referenceRun, colours, title, date};
      redrawScreen(reference, in);
      for (int r = 1; r <= console.rows(); ++r)
        for (int c = 1; c <= console.columns(); ++c) {
          const Cell got = console.readCell(r, c), want = reference.readCell(r, c);
          ASSERT_TRUE(got == want) << "row " << r << ", column " << c << ": character "
                                   << static_cast<std::uint32_t>(got.character) << " attribute " << int{got.attribute}
                                   << " where character " << static_cast<std::uint32_t>(want.character)
                                   << " attribute " << int{want.attribute};
        }
      // One step in four is not presented, so the damage of several redraws adds up before it is
      // handed over.
      if (pick(4)) console.present();
    }
  }
}

// A program of this version holds its title in UTF-8: the status row shows
// its characters; the first version's title is code page 437 bytes.
TEST_F(RenderTest, TitleShowsAsItsCharacters) {
  loadTestDocument(doc, fs, numberedLines(3));
  title = "Krak\xc3\xb3w \xe6\x97\xa5\xe6\x9c\xac\r";
  // With a count of 100 the title is read as UTF-8; the -1 further down makes its bytes count as
  // code page 437.
  doc.textBytes = 100;
  draw();
  std::string shown;
  for (int c = 3; c <= 15; ++c) {
    const Cell cell = console.readCell(25, c);
    // A double-width character fills two cells, and the second holds character 0. The title's ten
    // characters therefore take columns 3 to 14, and column 15 is a blank.
    if (cell.character != 0) appendUtf8(shown, cell.character);
  }
  EXPECT_EQ(shown, "Krak\xc3\xb3w \xe6\x97\xa5\xe6\x9c\xac\xe2\x99\xaa ");
  EXPECT_EQ(console.readCell(25, 10).width, 2);
  EXPECT_EQ(attr(25, 3), colours.status().attribute);
  // The field is padded by columns, not bytes or characters, so the wide title leaves the numbers
  // in their usual place.
  EXPECT_EQ(row(25).substr(46), " Line     1:    3 Col    1:   6===");
  doc.textBytes = -1;
  title = "\x82t\x82";
  draw();
  EXPECT_EQ(row(25).substr(0, 6), "==\x82t\x82 ");
}

}  // namespace
}  // namespace dolv
