/*
 * Feeds literal byte strings to the key decoder and the key table and compares what comes out with
 * the PC keyboard's keys. The decoder tests go through decodeKeyBytes, which wraps the bytes in a
 * ByteSource with the fixed table and drains a fresh KeyDecoder, so no state passes from one case
 * to the next. No terminal or clock is involved: when the bytes run out, the source returns None
 * at once, which stands for a timeout. The table tests call match() directly, to see the code and
 * length that the decoder would hide.
 */
#include "terminal/key_decoder.h"
#include "terminal/key_decoder_testing.h"

#include <gtest/gtest.h>

#include <map>

#include "text/cp437.h"

namespace dolv {
namespace {

// The key strings of `bytes`, in order; every non-key input is left out.
std::vector<std::string> keysOf(std::string_view bytes) {
  std::vector<std::string> keys;
  // Dropped, Nothing, Mouse and FocusLost inputs vanish here, so a case that expects no keys
  // cannot tell a swallowed sequence from a mouse report; tests that care about the kind call
  // decodeKeyBytes themselves.
  for (const auto& d : decodeKeyBytes(bytes))
    if (d.kind == DecodedInput::Kind::Key) keys.push_back(d.key);
  return keys;
}

// Literals are split after a hex escape when the next character is itself a hex digit: "\x1be"
// would be read as one escape. The NUL case gives its length, as a C string would end at the NUL.
// Two cases traced: in ESC ESC O P the table knows nothing that starts with ESC ESC, so the first
// ESC comes as a character, the rest as the F1 code, and altScanCode makes that Alt-F1. In ESC O 5
// z y the 5 is a parameter, z (0x40 or above) ends the sequence, and y is left as a key.
TEST(KeyDecoder, SequencesBecomeKeyStrings) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"F1 SS3", "\x1bOP", {extendedKey(kScanF1)}},
      {"F1 linux", "\x1b[[A", {extendedKey(kScanF1)}},
      {"F9", "\x1b[20~", {extendedKey(kScanF9)}},
      {"F10", "\x1b[21~", {extendedKey(kScanF10)}},
      {"Alt-F1 xterm", "\x1b[1;3P", {extendedKey(kScanAltF1)}},
      {"Alt-F1 rxvt", "\x1b\x1bOP", {extendedKey(kScanAltF1)}},
      {"Shift-F1", "\x1b[1;2P", {extendedKey(kScanShiftF1)}},
      {"Ctrl-F1", "\x1b[1;5P", {extendedKey(kScanCtrlF1)}},
      {"Home tmux", "\x1b[1~", {extendedKey(kScanHome)}},
      {"Home xterm", "\x1bOH", {extendedKey(kScanHome)}},
      {"End tmux", "\x1b[4~", {extendedKey(kScanEnd)}},
      {"Up normal and keypad", "\x1b[A\x1bOA", {extendedKey(kScanUp), extendedKey(kScanUp)}},
      {"PgUp PgDn", "\x1b[5~\x1b[6~", {extendedKey(kScanPgUp), extendedKey(kScanPgDn)}},
      {"Ctrl-Left Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {extendedKey(kScanCtrlLeft), extendedKey(kScanCtrlRight)}},
      {"Ctrl-PgDn Ctrl-PgUp", "\x1b[6;5~\x1b[5;5~", {extendedKey(kScanCtrlPgDn), extendedKey(kScanCtrlPgUp)}},
      {"rxvt Ctrl-PgUp", "\x1b[5^", {extendedKey(kScanCtrlPgUp)}},
      {"Shift-Tab", "\x1b[Z", {extendedKey(kScanShiftTab)}},
      {"Shift-Left is Left", "\x1b[1;2D", {extendedKey(kScanLeft)}},
      {"Alt-Left", "\x1b[1;3D", {extendedKey(kScanAltLeft)}},
      {"Ins Del", "\x1b[2~\x1b[3~", {extendedKey(kScanIns), extendedKey(kScanDel)}},
      {"keypad Enter", "\x1bOM", {"\r"}},
      {"Alt letters",
       "\x1b"
       "e\x1bm\x1bq",
       {extendedKey(kScanAltE), extendedKey(kScanAltM), extendedKey(kScanAltQ)}},
      {"Alt-Shift-E",
       "\x1b"
       "E",
       {extendedKey(kScanAltE)}},
      {"Alt digits",
       "\x1b"
       "1\x1b"
       "0",
       {extendedKey(kScanAlt1), extendedKey(kScanAlt0)}},
      {"Alt-O alone", "\x1bO", {extendedKey(kScanAltO)}},
      {"Esc alone", "\x1b", {"\x1b"}},
      {"Esc Esc", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"Esc then Alt-e",
       "\x1b\x1b"
       "e",
       {"\x1b", extendedKey(kScanAltE)}},
      {"unknown CSI swallowed", "\x1b[1;9Px", {"x"}},
      {"focus in swallowed", "\x1b[Ix", {"x"}},
      {"unknown SS3 swallowed", "\x1bO5zy", {"y"}},
      {"bare CSI dropped", "\x1b[", {}},
      {"Backspace 127 and 8", "\x7f\x08", {"\x08", "\x08"}},
      {"Enter CR and LF", "\r\n", {"\r", "\r"}},
      {"control keys", "\x06\x10\x13\x11\t", {"\x06", "\x10", "\x13", "\x11", "\t"}},
      {"UTF-8 e acute", "\xc3\xa9", {"\xc3\xa9"}},
      {"i acute, xterm's Alt-m, stays a letter", "\xc3\xad", {"\xc3\xad"}},
      {"UTF-8 box corner", "\xe2\x95\xa4", {"\xe2\x95\xa4"}},
      {"euro sign", "\xe2\x82\xac", {"\xe2\x82\xac"}},
      {"CJK and emoji", "\xe6\x97\xa5\xf0\x9f\x98\x80", {"\xe6\x97\xa5", "\xf0\x9f\x98\x80"}},
      {"C1 control dropped", "\xc2\x85"
                             "a",
       {"a"}},
      {"invalid UTF-8",
       "\xff"
       "a",
       {"a"}},
      {"NUL", std::string("\0a", 2), {"a"}},
  };
  for (const auto& c : cases) {
    // The rows share one assertion, so a failure is told apart only by the name printed here.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keysOf(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, FocusLossAndMouseReportsAreNotKeys) {
  // Four inputs back to back: ESC [ O is not in the table and swallowSequence reads it as focus
  // loss; two SGR reports follow, read up to their M or m; last comes an X10 report, whose three
  // bytes after ESC [ M are read raw.
  auto out = decodeKeyBytes("\x1b[O\x1b[<0;6;1M\x1b[<0;7;2m\x1b[M !!");
  // An ASSERT, since the lines below index out[0] to out[3] and must not run on a shorter vector.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].kind, DecodedInput::Kind::FocusLost);
  EXPECT_EQ(out[1].kind, DecodedInput::Kind::Mouse);
  EXPECT_EQ(out[1].mouse.kind, MouseReport::Kind::Press);
  EXPECT_EQ(out[1].mouse.column, 6);
  EXPECT_EQ(out[1].mouse.row, 1);
  // The position differs from the press, but it is the final m in place of M that makes this a
  // release.
  EXPECT_EQ(out[2].mouse.kind, MouseReport::Kind::Release);
  EXPECT_EQ(out[3].kind, DecodedInput::Kind::Mouse);
  // X10 adds 32 to each value: the space (32) is button 0 and the exclamation mark (33) is column
  // 1.
  EXPECT_EQ(out[3].mouse.button, 0);
  EXPECT_EQ(out[3].mouse.column, 1);
}

TEST(KeyDecoder, DamagedMouseReportsAreDropped) {
  // In order: a report without its row, letters for numbers, a position of zero, and an X10 report
  // with one of its three bytes. The first three reach parseSgrReport whole and must be refused
  // there; the last runs out of input in decodeCode.
  for (std::string bytes : {"\x1b[<0;6M", "\x1b[<a;b;cM", "\x1b[<0;0;0M", "\x1b[M!"}) {
    SCOPED_TRACE(bytes);
    for (const auto& d : decodeKeyBytes(bytes)) EXPECT_NE(d.kind, DecodedInput::Kind::Mouse);
  }
}

TEST(KeyDecoder, NoRegisteredSequenceShadowsAnother) {
  std::map<std::string, int> seen;
  for (const auto& s : keySequences()) {
    // The ESC is cut off in traces so that a failure message does not send a live escape sequence
    // to the terminal that shows it.
    SCOPED_TRACE(s.bytes.substr(1));
    auto [it, inserted] = seen.emplace(s.bytes, s.code);
    // emplace keeps the first entry when the bytes are already there, so it->second is the earlier
    // code: a repeat with the same code passes, one with another code fails.
    if (!inserted) {
      EXPECT_EQ(it->second, s.code);
    }
    // ByteSource asks the table only when the next byte is ESC, so an entry that began otherwise
    // would never be found.
    EXPECT_EQ(s.bytes[0], '\x1b');
  }
}

// The xterm modifier forms of every key, spelled here on their own, give the
// PC keyboard's Shift, Alt and Ctrl scan codes (Shift is plain where the PC
// keyboard has no Shift form the viewer binds).
TEST(KeyDecoder, EveryXtermModifierFormIsKnown) {
  struct Forms {
    std::string name;  // the final letter, or the number of a "~" form
    int plain, shift, alt, ctrl;
  };
  // A key whose Shift form is its plain one, and function key n.
  auto key = [](const char* name, int plain, int alt, int ctrl) { return Forms{name, plain, plain, alt, ctrl}; };
  auto f = [](const char* name, int n) { return Forms{name, scanF(n), scanShiftF(n), scanAltF(n), scanCtrlF(n)}; };
  // Final letters, used after ESC O, after ESC O and a modifier, and after ESC [ 1 ; and a
  // modifier.
  const Forms letters[] = {key("A", kScanUp, kScanAltUp, kScanCtrlUp),
                           key("B", kScanDown, kScanAltDown, kScanCtrlDown),
                           key("C", kScanRight, kScanAltRight, kScanCtrlRight),
                           key("D", kScanLeft, kScanAltLeft, kScanCtrlLeft),
                           key("H", kScanHome, kScanAltHome, kScanCtrlHome),
                           key("F", kScanEnd, kScanAltEnd, kScanCtrlEnd),
                           f("P", 1),
                           f("Q", 2),
                           f("R", 3),
                           f("S", 4)};
  // The numbers have gaps, so F6 is 17 and F11 is 23. Home and End have two numbers each, and both
  // must give the same codes.
  const Forms tildes[] = {key("1", kScanHome, kScanAltHome, kScanCtrlHome),
                          key("7", kScanHome, kScanAltHome, kScanCtrlHome),
                          key("2", kScanIns, kScanAltIns, kScanCtrlIns),
                          key("3", kScanDel, kScanAltDel, kScanCtrlDel),
                          key("4", kScanEnd, kScanAltEnd, kScanCtrlEnd),
                          key("8", kScanEnd, kScanAltEnd, kScanCtrlEnd),
                          key("5", kScanPgUp, kScanAltPgUp, kScanCtrlPgUp),
                          key("6", kScanPgDn, kScanAltPgDn, kScanCtrlPgDn),
                          f("11", 1),
                          f("12", 2),
                          f("13", 3),
                          f("14", 4),
                          f("15", 5),
                          f("17", 6),
                          f("18", 7),
                          f("19", 8),
                          f("20", 9),
                          f("21", 10),
                          f("23", 11),
                          f("24", 12)};
  // Asks the table, not the decoder, so a sequence that is merely swallowed cannot pass. match()
  // falls back to the longest known start of the bytes, so the length check proves that the whole
  // string was recognised.
  auto expect = [](const std::string& bytes, int scan) {
    SCOPED_TRACE(bytes.substr(1));
    KeyTable::Match m = fixedKeyTable().match(bytes);
    EXPECT_EQ(m.code, kExtendedKeyBase + scan);
    EXPECT_EQ(m.length, bytes.size());
  };
  for (const auto& k : letters) {
    // Only ESC O is tried without a modifier: the table has ESC [ and a bare letter for the cursor
    // keys, Home and End, but not for P to S.
    expect("\x1bO" + k.name, k.plain);
    for (int m = 2; m <= 6; ++m) {
      // Combined modifiers fold into one: 4 (Shift-Alt) must give the Alt code and 6 (Shift-Ctrl)
      // the Ctrl code, so ESC [ 1 ; 6 P is Ctrl-F1.
      int scan = m == 2 ? k.shift : m <= 4 ? k.alt : k.ctrl;
      expect("\x1b[1;" + std::to_string(m) + k.name, scan);
      expect("\x1bO" + std::to_string(m) + k.name, scan);
    }
  }
  for (const auto& k : tildes) {
    expect("\x1b[" + k.name + "~", k.plain);
    // For example, name 24 with m = 6 spells ESC [ 24 ; 6 ~ and must be Ctrl-F12.
    for (int m = 2; m <= 6; ++m)
      expect("\x1b[" + k.name + ";" + std::to_string(m) + "~", m == 2 ? k.shift : m <= 4 ? k.alt : k.ctrl);
  }
}

TEST(KeyDecoder, EveryTruncationOfEverySequenceDecodesWithoutLooseEsc) {
  // A sequence cut short must never surface as Esc followed by junk unless
  // the cut leaves ESC alone.
  for (const auto& s : keySequences()) {
    // Starts at 2 because one byte is ESC alone, which rightly is the Esc key, and stops short of
    // the whole sequence.
    for (std::size_t n = 2; n < s.bytes.size(); ++n) {
      auto keys = keysOf(s.bytes.substr(0, n));
      SCOPED_TRACE(s.bytes.substr(1, n - 1));
      // Other keys may come out: ESC O P cut to ESC O is Alt-O. ESC [ 1 ; 5 D cut to ESC [ 1 gives
      // none, as swallowSequence drops it when the input ends.
      for (const auto& k : keys) EXPECT_NE(k, "\x1b");
    }
  }
}

// Strings the terminal sends that are no key (a late colour reply, a
// status report, a title) are swallowed up to their end, whatever comes after
// them is read as keys, and the introducers alone are what they were.
TEST(KeyDecoder, TerminalStringsAreSwallowedWhole) {
  // The body is exactly kStringLimit bytes. swallowString puts the first one back through
  // pending_, so swallowStringBody counts it too and stops right before the j; one more semicolon
  // would come out as a key.
  const std::string runOn = "\x1b]" + std::string(kStringLimit, ';');
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"OSC colour reply, ST", "\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
      {"OSC title, BEL", "\x1b]l title with g and G\x07", {}},
      {"DCS status reply", "\x1bP1$r0m\x1b\\", {}},
      {"DCS version reply", "\x1bP>|xterm(390)\x1b\\", {}},
      {"APC", "\x1b_Gi=1;OK\x1b\\", {}},
      {"PM", "\x1b^private\x1b\\", {}},
      {"C1 OSC and ST in UTF-8", "\xc2\x9d" "11;rgb:ffff/ffff/ffff\xc2\x9c", {}},
      {"C1 DCS, BEL", "\xc2\x90" "1$r0m\x07", {}},
      {"keys after a reply", "g\x1b]11;rgb:0000/0000/0000\x1b\\j", {"g", "j"}},
      {"two replies in a row", "\x1b]10;rgb:ffff/ffff/ffff\x07\x1b]11;rgb:0/0/0\x1b\\q", {"q"}},
      {"a key's sequence ends a string cut short", "\x1b]11;rgb:00\x1b[B", {extendedKey(kScanDown)}},
      {"an Alt key ends a string cut short", "\x1b]11;rgb:00\x1bm", {extendedKey(kScanAltM)}},
      {"cut short at its end", "\x1b]11;rgb:0000/00", {}},
      {"cut short in its ST", "\x1bP1$r0m\x1b", {}},
      {"one that runs on is given up at the limit", runOn + "j", {"j"}},
      {"Alt-] alone", "\x1b]", {extendedKey(kScanAltRightBracket)}},
      {"Alt-P alone", "\x1bP", {extendedKey(kScanAltP)}},
      {"Alt-P, then Enter", "\x1bP\r", {extendedKey(kScanAltP), "\r"}},
      {"Alt-], then Up", "\x1b]\x1b[A", {extendedKey(kScanAltRightBracket), extendedKey(kScanUp)}},
      {"ESC _ alone", "\x1b_", {}},
      {"ESC ^ alone", "\x1b^", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A swallowed string leaves no key behind, so a printable byte that leaks out of one shows as
    // an extra entry.
    EXPECT_EQ(keysOf(c.bytes), c.keys);
  }
}

// The terminal's own strings join the fixed ones; where both give the same
// bytes the fixed meaning holds, and a start of a longer sequence says so.
TEST(KeyTable, TerminfoStringsJoinAndTheLongestMatchWins) {
  // Of these twelve strings six are merged in: five are skipped, being already fixed, too short or
  // without ESC, and the two for ESC [ 25 ~ become one. The nine-byte string also raises longest_
  // from 7 to 9, the bound of match()'s search for shorter starts.
  const KeyTable table({{"\x1b[25~", kExtendedKeyBase + 1},        // given twice: the last stays
                        {"\x1b[11~", kExtendedKeyBase + kScanF1},  // F1 of an old xterm, also fixed
                        {"\x1b[A", kExtendedKeyBase + kScanDown},  // a clash: the fixed Up stays
                        {"\x1b[11;2~", kExtendedKeyBase + kScanShiftF1},
                        {"\x1b[200;12~", kExtendedKeyBase + 2},  // longer than every fixed one
                        {"\x1b~x", kExtendedKeyBase + 3},        // after every fixed one
                        {"\x1b!", kExtendedKeyBase + 4},         // before every fixed one
                        {"\x1b[1;2", kExtendedKeyBase + kScanIns},  // the start of fixed ones
                        {"\x1b[25~", kExtendedKeyBase + 5},
                        {std::string("\x1b[Z\0", 4), kExtendedKeyBase + 7},  // a fixed one and a NUL: its own
                        {"\x1b", kExtendedKeyBase + 6},                      // ESC alone: left out
                        {"x", kExtendedKeyBase + 1}});                       // not a sequence: left out
  // A code and length of 0 mean no match. The last column is independent of them: ESC [ 1 ; 2 is a
  // whole entry and also the start of ESC [ 1 ; 2 A, while bare ESC matches nothing yet begins
  // every entry.
  const struct {
    const char* name;
    std::string bytes;
    int code;
    std::size_t length;
    bool longer;
  } cases[] = {
      {"terminfo F1", "\x1b[11~", kExtendedKeyBase + kScanF1, 5, false},
      {"terminfo twice", "\x1b[25~", kExtendedKeyBase + 5, 5, false},
      {"terminfo longest", "\x1b[200;12~", kExtendedKeyBase + 2, 9, false},
      {"terminfo last", "\x1b~xy", kExtendedKeyBase + 3, 3, false},
      {"terminfo first", "\x1b!", kExtendedKeyBase + 4, 2, false},
      {"start of terminfo only", "\x1b[200", 0, 0, true},
      {"fixed wins a clash", "\x1b[A", kExtendedKeyBase + kScanUp, 3, false},
      {"a NUL makes another sequence", std::string("\x1b[Z\0", 4), kExtendedKeyBase + 7, 4, false},
      {"longest of two", "\x1b[11;2~rest", kExtendedKeyBase + kScanShiftF1, 7, false},
      {"start of a longer one", "\x1b[11", 0, 0, true},
      {"whole and the start of longer ones", "\x1b[1;2", kExtendedKeyBase + kScanIns, 5, true},
      {"longer than a whole one", "\x1b[1;2P", kExtendedKeyBase + kScanShiftF1, 6, false},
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
  // The fixed sequences go on with O or [ after ESC, which sort between ! and ~. So the merge
  // copies all fixed entries after the added one in the first table, and all before it in this
  // one.
  const KeyTable last({{"\x1b~x", kExtendedKeyBase + 3}});
  // The last table has no added strings, so its entries are the fixed array itself and not a
  // merged copy.
  for (const KeyTable* t : {&table, &first, &last, &fixedKeyTable()}) {
    for (const auto& s : keySequences()) {
      SCOPED_TRACE(s.bytes.substr(1));
      KeyTable::Match m = t->match(s.bytes);
      // Also holds for ESC [ A in the first table, which was offered Down for those bytes and must
      // still say Up.
      EXPECT_EQ(m.code, s.code);
      EXPECT_EQ(m.length, s.bytes.size());
    }
  }
}

}  // namespace
}  // namespace dolv
