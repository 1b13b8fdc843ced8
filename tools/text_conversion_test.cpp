/*
 * Runs small texts through the survey and the converter and compares the exact bytes, the change
 * notes and the line counts. The conversion tests share prepare, which feeds both passes in pieces
 * of a chosen size, so the state carried from one call to the next is tested along with the
 * result. The survey's findings choose the converter's settings, so the first pass must be
 * finished before the second begins.
 */
#include "tools/text_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace dolv {
namespace {

struct Prepared {
  std::string text;
  ConversionNotes notes;
  std::string terminator;
};

// The survey and the conversion as dolv-attach runs them, the text cut into
// pieces of `piece` bytes, so that characters and CR LF pairs across two
// pieces are read as in one.
Prepared prepare(std::string_view text, int tabWidth = 8, std::size_t piece = 1 << 20) {
  TextSurvey survey;
  for (std::size_t at = 0; at < text.size(); at += piece) survey.add(text.substr(at, piece));
  // Only finish() rejects a character cut at the end and counts a last CR. Without it "caf\xC3"
  // would be taken as UTF-8, and the converter would hold back its last byte for good.
  survey.finish();
  Prepared p;
  p.terminator = survey.mostUsedEnd();
  TextConverter converter(survey.utf8(), tabWidth, p.terminator);
  for (std::size_t at = 0; at < text.size(); at += piece) converter.convert(text.substr(at, piece), p.text);
  // A CR waits for a possible LF after it, so one that ends the text is written only here.
  converter.finish(p.text);
  p.notes = converter.notes();
  return p;
}

TEST(TextConversion, TextsAsTheViewerShowsThem) {
  // One bad sequence leaves the whole text as code page 437, so a valid \xC3\xA9 beside it stays
  // two bytes. Where é comes before a tab, é fills one cell, so the tab adds 8 - 1 = 7 blanks;
  // counting its two source bytes would give 6.
  const struct {
    const char* name;
    std::string text;
    std::string shown;
    int tabWidth = 8;
  } cases[] = {
      {"code page 437 letters, signs and box drawing", "Café, Straße, ½ ü ±\n┌─┐ αβΓ µ\n",
       "Caf\x82, Stra\xE1"
       "e, \xAB \x81 \xF1\n\xDA\xC4\xBF \xE0\xE1\xE2 \xE6\n"},
      {"the common ones it lacks in ASCII", "a—b–c “q” ‘s’ x… 5\u00A0€ © ‐\n", "a-b-c \"q\" 's' x... 5 EUR (C) -\n"},
      {"accented letters it lacks keep their letter", "Ångström São Łódź Œuvre e\u0301\n",
       "\x8Fngstr\x94m Sao L\xA2"
       "dz OEuvre e\n"},
      {"anything else is ?", "日本 🙂 ☃\n", "?? ? ?\n"},
      {"the bullet is not its control-code glyph", "• one\n", "* one\n"},
      {"a byte order mark is dropped", "\xEF\xBB\xBFhé\n", "h\x82\n"},
      {"Latin-1 is not UTF-8: kept as code page 437", "caf\xE9 na\xEFve\n", "caf\xE9 na\xEFve\n"},
      {"cut UTF-8 is not UTF-8", "caf\xC3", "caf\xC3"},
      {"overlong forms are not UTF-8", "\xC0\xAF \xC3\xA9", "\xC0\xAF \xC3\xA9"},
      {"surrogates are not UTF-8", "\xED\xA0\x80 \xC3\xA9", "\xED\xA0\x80 \xC3\xA9"},
      {"tabs to multiples of 8", "a\tb\n12345678\tc\n\t\td\n", "a       b\n12345678        c\n                d\n"},
      {"tabs counted after conversion", "é\tx\n", "\x82       x\n"},
      {"tabs to multiples of 4", "a\tb\n", "a   b\n", 4},
      {"tabs kept", "a\tb\n", "a\tb\n", 0},
      {"CR only", "one\rtwo\r\rfour", "one\rtwo\r\rfour"},
      {"mostly LF", "a\r\nb\nc\rd\n", "a\nb\nc\nd\n"},
      {"mostly CR LF", "a\r\nb\r\nc\n\n", "a\r\nb\r\nc\r\n\r\n"},
      {"a tie goes to CR LF", "a\nb\r\n", "a\r\nb\r\n"},
      {"CR LF unchanged", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(prepare(c.text, c.tabWidth).text, c.shown);
    // The same in pieces of one byte, and of three.
    EXPECT_EQ(prepare(c.text, c.tabWidth, 1).text, c.shown);
    // Pieces this short never fill the eight-byte words that both passes skip over, so they test
    // the byte-by-byte path and characters split between calls.
    EXPECT_EQ(prepare(c.text, c.tabWidth, 3).text, c.shown);
  }
}

TEST(TextConversion, NotesCountEachKindAndNameItsFirstLine) {
  Prepared p = prepare("plain\nCafé\tbar\n\t—日本\r\nend\n");
  EXPECT_EQ(p.terminator, "\n");
  EXPECT_EQ(p.notes.toCp437.count, 1);
  EXPECT_EQ(p.notes.toCp437.firstLine, 2);
  EXPECT_EQ(p.notes.toAscii.count, 1);
  EXPECT_EQ(p.notes.toAscii.firstLine, 3);
  EXPECT_EQ(p.notes.unknown.count, 2);
  EXPECT_EQ(p.notes.unknown.firstLine, 3);
  EXPECT_EQ(p.notes.tabs.count, 2);
  EXPECT_EQ(p.notes.tabs.firstLine, 2);
  EXPECT_EQ(p.notes.lineEnds.count, 1);
  EXPECT_EQ(p.notes.lineEnds.firstLine, 3);
}

TEST(TextConversion, SurveyFindsWhatMustChange) {
  const struct {
    const char* name;
    std::string text;
    bool utf8;
    bool lineEndsNeedWork;
    std::int64_t lines;
  } cases[] = {
      {"ASCII, LF", "one\ntwo\n", false, false, 2},
      {"ASCII, CR LF, no final end", "one\r\ntwo", false, false, 2},
      {"UTF-8", "naïve\n", true, false, 1},
      {"Latin-1", "na\xEFve\n", false, false, 1},
      {"CR only", "a\rb\r", false, true, 2},
      {"mixed", "a\r\nb\n", false, true, 2},
      {"a CR at the very end", "a\nb\r", false, true, 2},
      {"empty", "", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t piece : {std::size_t{1}, std::size_t{1000}}) {
      TextSurvey survey;
      for (std::size_t at = 0; at < c.text.size(); at += piece) survey.add(std::string_view(c.text).substr(at, piece));
      survey.finish();
      EXPECT_EQ(survey.utf8(), c.utf8);
      EXPECT_EQ(survey.lineEndsNeedWork(), c.lineEndsNeedWork);
      EXPECT_EQ(survey.lines(), c.lines);
    }
  }
  // Long plain stretches are skipped a word at a time; what follows them counts.
  TextSurvey survey;
  // The 1000 bytes are 125 whole words, so the tab opens the next one. The 37 after it are four
  // words and five bytes, which puts é inside a word that must be read by bytes.
  survey.add(std::string(1000, 'x') + "\t" + std::string(37, 'y') + "é\r\n");
  survey.finish();
  EXPECT_EQ(survey.tabs(), 1);
  EXPECT_TRUE(survey.utf8());
  EXPECT_EQ(survey.crLf(), 1);
}

// Every form is printable: never a control code, a tab or a line end.
TEST(TextConversion, FormsAreNeverControlCodes) {
  for (char32_t c = 0x80; c < 0x30000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    Cp437Form form = cp437Form(c);
    // Unsigned, since a plain char may be signed and would make a byte such as 0x82 negative. A
    // dropped character has an empty form and passes.
    for (unsigned char b : form.text)
      ASSERT_TRUE(b >= 32 && b != 127) << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

}  // namespace
}  // namespace dolv
