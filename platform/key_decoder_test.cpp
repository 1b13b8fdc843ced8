/*
 * Checks how raw terminal bytes turn into key strings, mouse reports and focus events, both
 * through the whole decoder and at the level of the sequence table beneath it. The decoder tests
 * hand over a complete byte string in one call and compare what comes out, in order. The table
 * tests ask for one match at the front of the bytes and check its code, its length and whether
 * more bytes could still complete a longer sequence. Several tests walk the registered sequences
 * themselves, so a newly registered one is covered without a new case here.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/cp437.h"

namespace dolv {
namespace {

// The braces make a string of exactly two characters, the first of them NUL, so ext(59) is NUL
// followed by byte 59. Scan codes above 127, such as 132, still fit in the one byte, and the
// comparison is byte for byte.
std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// The key strings of `bytes`, in order; every non-key input is left out.
std::vector<std::string> keysOf(std::string_view bytes) {
  std::vector<std::string> keys;
  for (const auto& d : decodeKeyBytes(bytes))
    if (d.kind == DecodedInput::Kind::Key) keys.push_back(d.key);
  return keys;
}

// The end of the bytes is the end of the input: a lone ESC comes out as the Esc key and is not
// held back. An unknown sequence is swallowed through its final letter, so ESC O 5 z y leaves just
// y.
TEST(KeyDecoder, SequencesBecomeKeyStrings) {
  const struct {
    const char* name;
    // A std::string, so that the NUL case can give its length and keep the zero byte. In the
    // literals, ESC before e, E or a digit is split in two, because a hex escape would otherwise
    // take that character in as another hex digit.
    std::string bytes;
    // Empty where the input must vanish without a key. The typed note glyph is such a case: its
    // code page 437 position is 13, which as a key string would be Enter.
    std::vector<std::string> keys;
  } cases[] = {
      {"F1 SS3", "\x1bOP", {ext(59)}},
      {"F1 linux", "\x1b[[A", {ext(59)}},
      {"F9", "\x1b[20~", {ext(67)}},
      {"F10", "\x1b[21~", {ext(68)}},
      {"Alt-F1 xterm", "\x1b[1;3P", {ext(104)}},
      {"Alt-F1 rxvt", "\x1b\x1bOP", {ext(104)}},
      {"Shift-F1", "\x1b[1;2P", {ext(84)}},
      {"Ctrl-F1", "\x1b[1;5P", {ext(94)}},
      {"Home tmux", "\x1b[1~", {ext(71)}},
      {"Home xterm", "\x1bOH", {ext(71)}},
      {"End tmux", "\x1b[4~", {ext(79)}},
      {"Up normal and keypad", "\x1b[A\x1bOA", {ext(72), ext(72)}},
      {"PgUp PgDn", "\x1b[5~\x1b[6~", {ext(73), ext(81)}},
      {"Ctrl-Left Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {ext(115), ext(116)}},
      {"Ctrl-PgDn Ctrl-PgUp", "\x1b[6;5~\x1b[5;5~", {ext(118), ext(132)}},
      {"rxvt Ctrl-PgUp", "\x1b[5^", {ext(132)}},
      {"Shift-Tab", "\x1b[Z", {ext(15)}},
      {"Shift-Left is Left", "\x1b[1;2D", {ext(75)}},
      {"Alt-Left", "\x1b[1;3D", {ext(155)}},
      {"Ins Del", "\x1b[2~\x1b[3~", {ext(82), ext(83)}},
      {"keypad Enter", "\x1bOM", {"\r"}},
      {"Alt letters", "\x1b" "e\x1bm\x1bq", {ext(18), ext(50), ext(16)}},
      {"Alt-Shift-E", "\x1b" "E", {ext(18)}},
      {"Alt digits", "\x1b" "1\x1b" "0", {ext(120), ext(129)}},
      {"Alt-O alone", "\x1bO", {ext(24)}},
      {"Esc alone", "\x1b", {"\x1b"}},
      {"Esc Esc", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"Esc then Alt-e", "\x1b\x1b" "e", {"\x1b", ext(18)}},
      {"unknown CSI swallowed", "\x1b[1;9Px", {"x"}},
      {"focus in swallowed", "\x1b[Ix", {"x"}},
      {"unknown SS3 swallowed", "\x1bO5zy", {"y"}},
      {"bare CSI dropped", "\x1b[", {}},
      {"Backspace 127 and 8", "\x7f\x08", {"\x08", "\x08"}},
      {"Enter CR and LF", "\r\n", {"\r", "\r"}},
      {"control keys", "\x06\x10\x13\x11\t", {"\x06", "\x10", "\x13", "\x11", "\t"}},
      {"UTF-8 e acute", "\xc3\xa9", {"\x82"}},
      {"i acute, xterm's Alt-m, stays a letter", "\xc3\xad", {"\xa1"}},
      {"UTF-8 box corner", "\xe2\x95\xa4", {"\xd1"}},
      {"no code page form", "\xe2\x82\xac", {}},
      {"control glyph typed", "\xe2\x99\xaa", {}},
      {"invalid UTF-8", "\xff" "a", {"a"}},
      {"NUL", std::string("\0a", 2), {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keysOf(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, FocusLossAndMouseReportsAreNotKeys) {
  // The last report is the older mouse form: three bytes after ESC [ M, each 32 above its value.
  // Space (32) is button 0 and each ! (33) is 1, for the column and then the row.
  auto out = decodeKeyBytes("\x1b[O\x1b[<0;6;1M\x1b[<0;7;2m\x1b[M !!");
  // Fatal on a mismatch, since the lines below index four elements.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].kind, DecodedInput::Kind::FocusLost);
  EXPECT_EQ(out[1].kind, DecodedInput::Kind::Mouse);
  EXPECT_EQ(out[1].mouse.kind, MouseReport::Kind::Press);
  EXPECT_EQ(out[1].mouse.column, 6);
  EXPECT_EQ(out[1].mouse.row, 1);
  EXPECT_EQ(out[2].mouse.kind, MouseReport::Kind::Release);
  EXPECT_EQ(out[3].kind, DecodedInput::Kind::Mouse);
  EXPECT_EQ(out[3].mouse.button, 0);
  EXPECT_EQ(out[3].mouse.column, 1);
}

TEST(KeyDecoder, DamagedMouseReportsAreDropped) {
  // In turn: the row is missing, the fields are not numbers, the position is 0 where terminals
  // count from 1, and the older form ends after one of its three bytes. Other kinds of input may
  // come out of these; a mouse report may not.
  for (std::string bytes : {"\x1b[<0;6M", "\x1b[<a;b;cM", "\x1b[<0;0;0M", "\x1b[M!"}) {
    SCOPED_TRACE(bytes);
    for (const auto& d : decodeKeyBytes(bytes)) EXPECT_NE(d.kind, DecodedInput::Kind::Mouse);
  }
}

TEST(KeyDecoder, NoRegisteredSequenceShadowsAnother) {
  std::map<std::string, int> seen;
  for (const auto& s : keySequences()) {
    // Traces leave out the leading ESC, which would garble the terminal that shows a failure.
    SCOPED_TRACE(s.bytes.substr(1));
    // emplace keeps the first entry, so for repeated bytes `it` points at the earlier code.
    // Registering the same bytes twice is fine as long as both give the same code.
    auto [it, inserted] = seen.emplace(s.bytes, s.code);
    if (!inserted) {
      EXPECT_EQ(it->second, s.code);
    }
    EXPECT_EQ(s.bytes[0], '\x1b');
  }
}

// The xterm modifier forms of every key, spelled here on their own, give the
// PC keyboard's Shift, Alt and Ctrl scan codes (Shift is plain where the PC
// keyboard has no Shift form the viewer binds).
TEST(KeyDecoder, EveryXtermModifierFormIsKnown) {
  struct Forms {
    std::string name;  // the final letter, or the number of a "~" form
    // Alt stands before Ctrl here, while the function keys' scan codes run Shift, Ctrl, Alt; hence
    // F1 reads 59, 84, 104, 94.
    int plain, shift, alt, ctrl;
  };
  const Forms letters[] = {{"A", 72, 72, 152, 141}, {"B", 80, 80, 160, 145}, {"C", 77, 77, 157, 116},
                           {"D", 75, 75, 155, 115}, {"H", 71, 71, 151, 119}, {"F", 79, 79, 159, 117},
                           {"P", 59, 84, 104, 94},  {"Q", 60, 85, 105, 95},  {"R", 61, 86, 106, 96},
                           {"S", 62, 87, 107, 97}};
  const Forms tildes[] = {{"1", 71, 71, 151, 119},  {"7", 71, 71, 151, 119},  {"2", 82, 82, 162, 146},
                          {"3", 83, 83, 163, 147},  {"4", 79, 79, 159, 117},  {"8", 79, 79, 159, 117},
                          {"5", 73, 73, 153, 132},  {"6", 81, 81, 161, 118},  {"11", 59, 84, 104, 94},
                          {"12", 60, 85, 105, 95},  {"13", 61, 86, 106, 96},  {"14", 62, 87, 107, 97},
                          {"15", 63, 88, 108, 98},  {"17", 64, 89, 109, 99},  {"18", 65, 90, 110, 100},
                          {"19", 66, 91, 111, 101}, {"20", 67, 92, 112, 102}, {"21", 68, 93, 113, 103},
                          {"23", 133, 135, 139, 137}, {"24", 134, 136, 140, 138}};
  auto expect = [](const std::string& bytes, int scan) {
    SCOPED_TRACE(bytes.substr(1));
    KeyTable::Match m = fixedKeyTable().match(bytes);
    EXPECT_EQ(m.code, kExtendedKeyBase + scan);
    // The match must take in the whole sequence; a shorter one would leave its tail to be read as
    // typed text.
    EXPECT_EQ(m.length, bytes.size());
  };
  for (const auto& k : letters) {
    expect("\x1bO" + k.name, k.plain);
    for (int m = 2; m <= 6; ++m) {
      // The xterm modifier number is 1 plus Shift 1, Alt 2 and Ctrl 4. Shift on top of Alt or Ctrl
      // changes nothing: for Up, 3 and 4 both give 152, and 5 and 6 both give 141.
      int scan = m == 2 ? k.shift : m <= 4 ? k.alt : k.ctrl;
      expect("\x1b[1;" + std::to_string(m) + k.name, scan);
      expect("\x1bO" + std::to_string(m) + k.name, scan);
    }
  }
  for (const auto& k : tildes) {
    expect("\x1b[" + k.name + "~", k.plain);
    for (int m = 2; m <= 6; ++m)
      expect("\x1b[" + k.name + ";" + std::to_string(m) + "~", m == 2 ? k.shift : m <= 4 ? k.alt : k.ctrl);
  }
}

TEST(KeyDecoder, EveryTruncationOfEverySequenceDecodesWithoutLooseEsc) {
  // A sequence cut short must never surface as Esc followed by junk unless
  // the cut leaves ESC alone.
  for (const auto& s : keySequences()) {
    // Starts at 2 because a cut to one byte is a genuine Esc. A sequence registered with two
    // leading ESCs would fail here, since its first two bytes alone decode as two Esc keys.
    for (std::size_t n = 2; n < s.bytes.size(); ++n) {
      auto keys = keysOf(s.bytes.substr(0, n));
      SCOPED_TRACE(s.bytes.substr(1, n - 1));
      for (const auto& k : keys) EXPECT_NE(k, "\x1b");
    }
  }
}

// The terminal's own strings join the fixed ones; where both give the same
// bytes the fixed meaning holds, and a start of a longer sequence says so.
TEST(KeyTable, TerminfoStringsJoinAndTheLongestMatchWins) {
  // Codes 1 to 6 above the base belong to no key named in keys.h, so a match that returns one can
  // only have come from this list.
  const KeyTable table({{"\x1b[25~", kExtendedKeyBase + 1},    // given twice: the last stays
                        {"\x1b[11~", kExtendedKeyBase + 59},   // F1 of an old xterm, also fixed
                        {"\x1b[A", kExtendedKeyBase + 80},     // a clash: the fixed Up stays
                        {"\x1b[11;2~", kExtendedKeyBase + 84},
                        {"\x1b[200;12~", kExtendedKeyBase + 2},  // longer than every fixed one
                        {"\x1b~x", kExtendedKeyBase + 3},      // after every fixed one
                        {"\x1b!", kExtendedKeyBase + 4},       // before every fixed one
                        {"\x1b[25~", kExtendedKeyBase + 5},
                        {"\x1b", kExtendedKeyBase + 6},        // ESC alone: left out
                        {"x", kExtendedKeyBase + 1}});          // not a sequence: left out
  const struct {
    const char* name;
    std::string bytes;
    int code;
    std::size_t length;
    // Tells apart two results that both have code 0 and length 0: ESC [ 11 can still grow into a
    // known sequence, while no sequence begins with ESC [ 99z.
    bool longer;
  } cases[] = {
      {"terminfo F1", "\x1b[11~", kExtendedKeyBase + 59, 5, false},
      {"terminfo twice", "\x1b[25~", kExtendedKeyBase + 5, 5, false},
      {"terminfo longest", "\x1b[200;12~", kExtendedKeyBase + 2, 9, false},
      {"terminfo last", "\x1b~xy", kExtendedKeyBase + 3, 3, false},
      {"terminfo first", "\x1b!", kExtendedKeyBase + 4, 2, false},
      {"start of terminfo only", "\x1b[200", 0, 0, true},
      {"fixed wins a clash", "\x1b[A", kExtendedKeyBase + 72, 3, false},
      {"longest of two", "\x1b[11;2~rest", kExtendedKeyBase + 84, 7, false},
      {"start of a longer one", "\x1b[11", 0, 0, true},
      {"complete yet a prefix", "\x1b[<", kMouseSgrCode, 3, false},
      {"bare ESC", "\x1b", 0, 0, true},
      {"nothing known", "\x1b[99z", 0, 0, false},
      {"not an escape", "x", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyTable::Match m = table.match(c.bytes);
    EXPECT_EQ(m.code, c.code);
    EXPECT_EQ(m.length, c.length);
    EXPECT_EQ(m.longerPossible, c.longer);
  }
  // Every fixed sequence stays, whether the terminal's strings sort between
  // them, before all of them or after.
  const KeyTable first({{"\x1b!", kExtendedKeyBase + 4}});
  const KeyTable last({{"\x1b~x", kExtendedKeyBase + 3}});
  // The fixed table alone is the baseline. In `table`, ESC [ A must still answer 72 although the
  // list above offers 80 for the same bytes.
  for (const KeyTable* t : {&table, &first, &last, &fixedKeyTable()}) {
    for (const auto& s : keySequences()) {
      SCOPED_TRACE(s.bytes.substr(1));
      KeyTable::Match m = t->match(s.bytes);
      EXPECT_EQ(m.code, s.code);
      EXPECT_EQ(m.length, s.bytes.size());
    }
  }
}

}  // namespace
}  // namespace dolv
