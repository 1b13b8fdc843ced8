// The key vocabulary of the PC keyboard, named once for every layer. A key
// string is empty, one character, or NUL and the scan code of an extended key;
// the command loop's key code is minus the scan code of an extended key and
// the character's code of a one-character key. The key decoder makes these
// from what the terminal sends; the command loop, the button bar and the
// prompts act on them; the tests type them.
#pragma once

#include <string>

namespace dolv {

// Characters of the keys the viewer reads.
inline constexpr int kKeyCtrlB = 2;
inline constexpr int kKeyCtrlE = 5;
inline constexpr int kKeyCtrlF = 6;
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyCtrlK = 11;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyCtrlN = 14;
inline constexpr int kKeyCtrlP = 16;
inline constexpr int kKeyCtrlY = 25;
inline constexpr int kKeyEsc = 27;

// Scan codes of extended keys.
inline constexpr int kScanAltBackspace = 14;
inline constexpr int kScanShiftTab = 15;
// Alt and a letter: the letter's key on the keyboard's three letter rows.
inline constexpr int kScanAltQ = 16, kScanAltW = 17, kScanAltE = 18, kScanAltR = 19, kScanAltT = 20, kScanAltY = 21,
                     kScanAltU = 22, kScanAltI = 23, kScanAltO = 24, kScanAltP = 25;
inline constexpr int kScanAltRightBracket = 27;
inline constexpr int kScanAltEnter = 28;
inline constexpr int kScanAltA = 30, kScanAltS = 31, kScanAltD = 32, kScanAltF = 33, kScanAltG = 34, kScanAltH = 35,
                     kScanAltJ = 36, kScanAltK = 37, kScanAltL = 38;
inline constexpr int kScanAltSemicolon = 39, kScanAltQuote = 40, kScanAltBackquote = 41, kScanAltBackslash = 43;
inline constexpr int kScanAltZ = 44, kScanAltX = 45, kScanAltC = 46, kScanAltV = 47, kScanAltB = 48, kScanAltN = 49,
                     kScanAltM = 50;
inline constexpr int kScanAltComma = 51, kScanAltPeriod = 52, kScanAltSlash = 53;
inline constexpr int kScanF1 = 59, kScanF2 = 60, kScanF3 = 61, kScanF4 = 62, kScanF5 = 63, kScanF6 = 64, kScanF7 = 65,
                     kScanF8 = 66, kScanF9 = 67, kScanF10 = 68;
inline constexpr int kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75, kScanRight = 77, kScanEnd = 79,
                     kScanDown = 80, kScanPgDn = 81, kScanIns = 82, kScanDel = 83;
inline constexpr int kScanShiftF1 = 84;  // to Shift-F10 at 93
inline constexpr int kScanCtrlF1 = 94;   // to Ctrl-F10 at 103
inline constexpr int kScanAltF1 = 104;   // to Alt-F10 at 113
inline constexpr int kScanCtrlLeft = 115, kScanCtrlRight = 116, kScanCtrlEnd = 117, kScanCtrlPgDn = 118,
                     kScanCtrlHome = 119;
inline constexpr int kScanAlt1 = 120;  // to Alt-9 at 128
inline constexpr int kScanAlt0 = 129, kScanAltMinus = 130, kScanAltEquals = 131;
inline constexpr int kScanCtrlPgUp = 132;
inline constexpr int kScanF11 = 133, kScanF12 = 134, kScanShiftF11 = 135, kScanShiftF12 = 136, kScanCtrlF11 = 137,
                     kScanCtrlF12 = 138, kScanAltF11 = 139, kScanAltF12 = 140;
inline constexpr int kScanCtrlUp = 141, kScanCtrlDown = 145, kScanCtrlIns = 146, kScanCtrlDel = 147;
inline constexpr int kScanAltHome = 151, kScanAltUp = 152, kScanAltPgUp = 153, kScanAltLeft = 155, kScanAltRight = 157,
                     kScanAltEnd = 159, kScanAltDown = 160, kScanAltPgDn = 161, kScanAltIns = 162, kScanAltDel = 163;
inline constexpr int kScanAltTab = 165;

// Function key n (1 to 12), plain and with Shift, Ctrl or Alt.
constexpr int scanF(int n) { return n <= 10 ? kScanF1 + n - 1 : kScanF11 + n - 11; }
constexpr int scanShiftF(int n) { return n <= 10 ? kScanShiftF1 + n - 1 : kScanShiftF11 + n - 11; }
constexpr int scanCtrlF(int n) { return n <= 10 ? kScanCtrlF1 + n - 1 : kScanCtrlF11 + n - 11; }
constexpr int scanAltF(int n) { return n <= 10 ? kScanAltF1 + n - 1 : kScanAltF11 + n - 11; }

// The key string of an extended key: NUL and the scan code.
inline std::string extendedKey(int scan) { return {'\0', static_cast<char>(scan)}; }

}  // namespace dolv
