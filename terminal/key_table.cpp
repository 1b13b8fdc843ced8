#include "terminal/key_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace dolv {

namespace {

// Scan codes of one key plain and with Shift, Alt and Ctrl. Shift leaves the
// keys that the viewer binds as they are, as the PC keyboard does.
struct KeyForms {
  int plain, shift, alt, ctrl;
};

constexpr KeyForms kUp{kScanUp, kScanUp, kScanAltUp, kScanCtrlUp},
    kDown{kScanDown, kScanDown, kScanAltDown, kScanCtrlDown},
    kRight{kScanRight, kScanRight, kScanAltRight, kScanCtrlRight},
    kLeft{kScanLeft, kScanLeft, kScanAltLeft, kScanCtrlLeft}, kHome{kScanHome, kScanHome, kScanAltHome, kScanCtrlHome},
    kEnd{kScanEnd, kScanEnd, kScanAltEnd, kScanCtrlEnd}, kIns{kScanIns, kScanIns, kScanAltIns, kScanCtrlIns},
    kDel{kScanDel, kScanDel, kScanAltDel, kScanCtrlDel}, kPgUp{kScanPgUp, kScanPgUp, kScanAltPgUp, kScanCtrlPgUp},
    kPgDn{kScanPgDn, kScanPgDn, kScanAltPgDn, kScanCtrlPgDn};

constexpr KeyForms functionKey(int n) {  // F1..F12
  return {scanF(n), scanShiftF(n), scanAltF(n), scanCtrlF(n)};
}

// The final letter of ESC [ 1 ; m X and ESC O X forms.
constexpr std::optional<KeyForms> letterKey(char c) {
  switch (c) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return functionKey(1);
    case 'Q':
      return functionKey(2);
    case 'R':
      return functionKey(3);
    case 'S':
      return functionKey(4);
  }
  return std::nullopt;
}

// The number of ESC [ n ~ forms.
constexpr std::optional<KeyForms> tildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
      return functionKey(n - 10);
    case 15:
      return functionKey(5);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return functionKey(n - 11);
    case 23:
    case 24:
      return functionKey(n - 12);
  }
  return std::nullopt;
}

// The xterm modifier parameter: 2 Shift, 3 Alt, 4 Shift-Alt, 5 Ctrl, 6 Shift-Ctrl.
constexpr int modified(const KeyForms& k, int m) {
  switch (m) {
    case 2:
      return k.shift;
    case 3:
    case 4:
      return k.alt;
    default:
      return k.ctrl;
  }
}

// One fixed sequence while it is spelled: ESC, then what is appended.
struct Spelling {
  char bytes[8] = {'\x1b'};
  std::size_t length = 1;
  int code = 0;

  constexpr Spelling& operator<<(char c) {
    bytes[length++] = c;  // past the end: the table fails to compile
    return *this;
  }
  constexpr Spelling& operator<<(const char* s) {
    while (*s) *this << *s++;
    return *this;
  }
  constexpr Spelling& operator<<(int n) {  // a parameter in decimal, 0..99
    if (n >= 10) *this << static_cast<char>('0' + n / 10);
    return *this << static_cast<char>('0' + n % 10);
  }
  constexpr std::string_view view() const { return {bytes, length}; }
};

constexpr Spelling esc() { return {}; }

// Hands every fixed sequence and its code to `add`.
template <class Add>
constexpr void spellSequences(Add add) {
  constexpr int kModifiers[] = {2, 3, 4, 5, 6};
  for (char c : std::string_view("ABCDHFPQRS")) {
    KeyForms k = *letterKey(c);
    add(esc() << 'O' << c, extendedKeyCode(k.plain));
    if (c < 'P') add(esc() << '[' << c, extendedKeyCode(k.plain));
    for (int m : kModifiers) {
      add(esc() << "[1;" << m << c, extendedKeyCode(modified(k, m)));
      add(esc() << 'O' << m << c, extendedKeyCode(modified(k, m)));
    }
  }
  for (int n = 1; n <= 24; ++n) {
    auto k = tildeKey(n);
    if (!k) continue;
    add(esc() << '[' << n << '~', extendedKeyCode(k->plain));
    for (int m : kModifiers) add(esc() << '[' << n << ';' << m << '~', extendedKeyCode(modified(*k, m)));
  }
  for (int i = 0; i < 5; ++i)
    add(esc() << "[[" << static_cast<char>('A' + i), extendedKeyCode(scanF(1 + i)));  // linux console F1-F5
  add(esc() << "[Z", extendedKeyCode(kScanShiftTab));
  // rxvt's Ctrl and Shift forms.
  add(esc() << "Oa", extendedKeyCode(kUp.ctrl));
  add(esc() << "Ob", extendedKeyCode(kDown.ctrl));
  add(esc() << "Oc", extendedKeyCode(kRight.ctrl));
  add(esc() << "Od", extendedKeyCode(kLeft.ctrl));
  add(esc() << "[a", extendedKeyCode(kUp.plain));
  add(esc() << "[b", extendedKeyCode(kDown.plain));
  add(esc() << "[c", extendedKeyCode(kRight.plain));
  add(esc() << "[d", extendedKeyCode(kLeft.plain));
  add(esc() << "[2^", extendedKeyCode(kIns.ctrl));
  add(esc() << "[3^", extendedKeyCode(kDel.ctrl));
  add(esc() << "[5^", extendedKeyCode(kPgUp.ctrl));
  add(esc() << "[6^", extendedKeyCode(kPgDn.ctrl));
  add(esc() << "[7^", extendedKeyCode(kHome.ctrl));
  add(esc() << "[8^", extendedKeyCode(kEnd.ctrl));
  add(esc() << "OM", kEnterCode);  // keypad Enter
  add(esc() << "[<", kMouseSgrCode);
  add(esc() << "[M", kMouseX10Code);
}

constexpr std::size_t kSequenceCount = [] {
  std::size_t n = 0;
  spellSequences([&](const Spelling&, int) { ++n; });
  return n;
}();

// The spelled sequences, sorted by bytes.
constexpr auto kSpelled = [] {
  std::array<Spelling, kSequenceCount> t{};
  std::size_t i = 0;
  spellSequences([&](Spelling s, int code) {
    s.code = code;
    t[i++] = s;
  });
  std::sort(t.begin(), t.end(), [](const Spelling& a, const Spelling& b) { return a.view() < b.view(); });
  return t;
}();

// The fixed table: views of kSpelled.
constexpr auto kFixed = [] {
  std::array<KeyEntry, kSequenceCount> t{};
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = {kSpelled[i].view(), kSpelled[i].code};
  return t;
}();

constexpr std::size_t kFixedLongest = [] {
  std::size_t n = 0;
  for (const auto& e : kFixed) n = std::max(n, e.bytes.size());
  return n;
}();

// Each sequence once, in the order match() searches, and each an ESC and at
// least one byte more.
constexpr bool wellFormed(std::span<const KeyEntry> t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].bytes.size() < 2 || t[i].bytes[0] != '\x1b') return false;
    if (i > 0 && !(t[i - 1].bytes < t[i].bytes)) return false;
  }
  return true;
}
static_assert(wellFormed(kFixed), "the fixed key sequences are sorted, each once");

// Whether sequence `a` sorts before `b`, byte by byte as unsigned values, as
// std::string_view's < does. Sequences are short and share their first
// bytes: this small loop is cheaper than a general comparison in the
// searches made for each key.
bool sortsBefore(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  return a.size() < b.size();
}

// A sequence of at most eight bytes as one number, its bytes from the most
// significant down and zeros after them. No fixed sequence holds a NUL, so
// the numbers of the fixed table are in its order, and a sequence without a
// NUL is in the table exactly when its number is: the start-up check of the
// terminal's strings against the table compares numbers.
constexpr std::uint64_t packed(std::string_view s) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = v << 8 | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
  return v;
}

constexpr bool packsInOrder() {
  for (std::size_t i = 0; i < kFixed.size(); ++i) {
    if (kFixed[i].bytes.find('\0') != std::string_view::npos) return false;
    if (i > 0 && !(packed(kFixed[i - 1].bytes) < packed(kFixed[i].bytes))) return false;
  }
  return true;
}
static_assert(packsInOrder(), "the fixed key sequences pack into numbers in their order");

// The number of fixed sequence i, read from its eight bytes as spelled (the
// bytes after the sequence are 0): no table of numbers of its own.
std::uint64_t packedFixed(std::size_t i) {
  std::uint64_t v;
  std::memcpy(&v, kSpelled[i].bytes, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

bool fixedHas(std::string_view bytes) {
  if (bytes.size() > 8 || bytes.find('\0') != std::string_view::npos) return false;
  const std::uint64_t key = packed(bytes);
  std::size_t low = 0, high = kSequenceCount;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (packedFixed(mid) < key) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low < kSequenceCount && packedFixed(low) == key;
}

}  // namespace

std::span<const KeyEntry> keySequences() { return kFixed; }

KeyTable::KeyTable(const std::vector<KeySequence>& terminfo) : entries_(kFixed), longest_(kFixedLongest) {
  // The terminal's strings the fixed table lacks; where the fixed table has
  // the same bytes its meaning holds.
  std::vector<const KeySequence*> added;
  for (const auto& k : terminfo) {
    if (k.bytes.size() < 2 || k.bytes[0] != '\x1b' || fixedHas(k.bytes)) continue;
    if (added.empty()) added.reserve(terminfo.size());
    added.push_back(&k);
  }
  if (added.empty()) return;
  // Sorted by bytes; of equal strings the one given last stays.
  std::stable_sort(added.begin(), added.end(),
                   [](const KeySequence* a, const KeySequence* b) { return a->bytes < b->bytes; });
  std::size_t kept = 0;
  for (const KeySequence* k : added) {
    if (kept > 0 && added[kept - 1]->bytes == k->bytes)
      added[kept - 1] = k;
    else
      added[kept++] = k;
  }
  added.resize(kept);

  owned_.reserve(kept);  // no reallocation: the entries point into it
  merged_.reserve(kFixed.size() + kept);
  auto fixed = kFixed.begin();
  for (const KeySequence* k : added) {
    for (; fixed != kFixed.end() && fixed->bytes < k->bytes; ++fixed) merged_.push_back(*fixed);
    owned_.push_back(k->bytes);
    merged_.push_back({owned_.back(), k->code});
    longest_ = std::max(longest_, k->bytes.size());
  }
  merged_.insert(merged_.end(), fixed, kFixed.end());
  entries_ = merged_;
}

KeyTable::Match KeyTable::match(std::string_view bytes) const {
  Match m;
  auto less = [](const Entry& e, std::string_view b) { return sortsBefore(e.bytes, b); };
  // A longer sequence starting with all of `bytes` sorts right after them.
  auto at = std::lower_bound(entries_.begin(), entries_.end(), bytes, less);
  // All of `bytes` a sequence (as a held key sends it): the longest at their
  // start, with no second search.
  const bool whole = at != entries_.end() && at->bytes == bytes;
  bool found = whole && bytes.size() >= 2;
  if (found) {
    m.code = at->code;
    m.length = bytes.size();
  }
  if (whole) ++at;
  m.longerPossible =
      at != entries_.end() && at->bytes.size() > bytes.size() && at->bytes.substr(0, bytes.size()) == bytes;
  for (std::size_t n = std::min(bytes.size(), longest_); n >= 2 && !found; --n) {
    std::string_view head = bytes.substr(0, n);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), head, less);
    if (it != entries_.end() && it->bytes == head) {
      m.code = it->code;
      m.length = n;
      found = true;
    }
  }
  return m;
}

const KeyTable& fixedKeyTable() {
  static const KeyTable table;
  return table;
}

}  // namespace dolv
