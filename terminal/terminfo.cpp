/*
 * Finds a compiled terminfo entry, checks it and answers queries for single capabilities by name.
 * find reads the file whole and passes it to fromBytes, whose parse records where each section
 * lies and tests the numbers, offsets and string ends. The lookups depend on that: they index the
 * bytes without further bounds checks, so a new section or field needs its check in parse. A name
 * is looked up in the library's tables first and among the entry's extended names only if it is
 * not there.
 */
#include "terminal/terminfo.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// The library's tables of capability names, in the order of a compiled
// entry's sections. term.h defines a macro for every capability; none is
// used below.
#include <term.h>

namespace dolv {
namespace {

// Both magic numbers are octal: 0432 is 0x011A and 01036 is 0x021E.
constexpr int kLegacyMagic = 0432;
constexpr int kWideNumberMagic = 01036;
// Larger than any entry the terminfo compiler writes.
constexpr std::size_t kMostEntryBytes = 1 << 17;

std::size_t countOf(const char* const* names) {
  std::size_t n = 0;
  while (names[n]) ++n;
  return n;
}

std::size_t indexIn(const char* const* names, std::string_view name) {
  for (std::size_t i = 0; names[i]; ++i)
    if (name == names[i]) return i;
  return SIZE_MAX;
}

// The string capabilities are asked for by the dozen: their names hashed
// once into a table of indices.
std::size_t stringIndex(std::string_view name) {
  // Open addressing with linear probing. An empty slot ends a search, so there must be more slots
  // than names, or a search for an unknown name would not end.
  constexpr std::size_t kSlots = 2048;
  auto hash = [](std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  };
  static const auto slots = [&] {
    std::array<std::uint16_t, kSlots> t{};
    for (std::size_t i = 0; strnames[i] && i < 0xFFFF; ++i) {
      std::size_t at = hash(strnames[i]) % kSlots;
      while (t[at] != 0) at = (at + 1) % kSlots;
      // Stored as index plus one, because 0 marks an empty slot; the limit on `i` keeps the sum
      // within 16 bits.
      t[at] = static_cast<std::uint16_t>(i + 1);
    }
    return t;
  }();
  for (std::size_t at = hash(name) % kSlots; slots[at] != 0; at = (at + 1) % kSlots)
    if (name == strnames[slots[at] - 1]) return slots[at] - 1u;
  return SIZE_MAX;
}

}  // namespace

std::optional<TerminalDescription> TerminalDescription::fromBytes(std::string bytes) {
  TerminalDescription d;
  // The sections hold offsets into these bytes, not pointers, so they stay right when the
  // description is moved or copied.
  d.bytes_ = std::move(bytes);
  if (!d.parse()) return std::nullopt;
  return d;
}

bool TerminalDescription::parse() {
  const std::size_t size = bytes_.size();
  auto i16 = [this](std::size_t at) { return shortAt(at); };
  if (size < 12) return false;
  const int magic = i16(0);
  if (magic == kLegacyMagic) numberBytes_ = 2;
  else if (magic == kWideNumberMagic) numberBytes_ = 4;
  else return false;
  const int nameBytes = i16(2), flagCount = i16(4), numberCount = i16(6), stringCount = i16(8), tableBytes = i16(10);
  // shortAt is signed, so a count of 0x8000 or more arrives here as negative and is refused before
  // it is cast to an unsigned size.
  if (nameBytes < 0 || flagCount < 0 || numberCount < 0 || stringCount < 0 || tableBytes < 0) return false;
  // Capabilities this library has no names for: leave such an entry to it.
  if (static_cast<std::size_t>(flagCount) > countOf(boolnames) ||
      static_cast<std::size_t>(numberCount) > countOf(numnames) ||
      static_cast<std::size_t>(stringCount) > countOf(strnames))
    return false;

  // With 11 name bytes and 10 flags, the flags start at 23 and end at 33, and the numbers start at
  // 34.
  std::size_t at = 12 + static_cast<std::size_t>(nameBytes);
  flags_ = {at, static_cast<std::size_t>(flagCount), 0};
  at += flags_.count;
  at += at & 1;  // numbers start on an even byte
  numbers_ = {at, static_cast<std::size_t>(numberCount), 0};
  at += numbers_.count * numberBytes_;
  strings_ = {at, static_cast<std::size_t>(stringCount), 0};
  at += strings_.count * 2;
  table_ = at;
  tableSize_ = static_cast<std::size_t>(tableBytes);
  at += tableSize_;
  // `at` only grows, so this one test covers every section before it. It must come before the
  // checks below, which read from those sections.
  if (at > size) return false;

  // Every value must be one the compiler writes: a number or offset of -1
  // (absent), -2 (cancelled) or more, and a string ended inside its table.
  auto soundNumbers = [&](const Section& s) {
    for (std::size_t k = 0; k < s.count; ++k)
      if (numberAt(s, k) < -2) return false;
    return true;
  };
  // `end`, if given, receives the furthest end of a value, counted from the table's start and
  // including its NUL: \"abc\" at offset 5 gives 9.
  auto soundStrings = [&](const Section& s, std::size_t table, std::size_t tableSize, std::size_t* end) {
    for (std::size_t k = 0; k < s.count; ++k) {
      const int offset = i16(s.values + 2 * k);
      if (offset < -2) return false;
      if (offset < 0) continue;
      const auto o = static_cast<std::size_t>(offset);
      // Must come before memchr, as the length `tableSize - o` would otherwise wrap round.
      if (o >= tableSize) return false;
      const void* nul = std::memchr(bytes_.data() + table + o, '\0', tableSize - o);
      if (!nul) return false;
      if (end) {
        const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes_.data()) + 1 - table;
        if (stop > *end) *end = stop;
      }
    }
    return true;
  };
  if (!soundNumbers(numbers_) || !soundStrings(strings_, table_, tableSize_, nullptr)) return false;

  // The extended capabilities, when the file goes on: a header of five
  // counts, then flags, numbers and string offsets as above, the offsets of
  // all their names, and one table holding the string values and after them
  // the names.
  at += at & 1;
  // Too few bytes left for another header means a plain entry: it is accepted, and `extended_`
  // stays false, so extendedIndex finds nothing.
  if (at + 10 > size) return true;
  const int eFlags = i16(at), eNumbers = i16(at + 2), eStrings = i16(at + 4), eTableBytes = i16(at + 8);
  if (eFlags < 0 || eNumbers < 0 || eStrings < 0 || eTableBytes < 0) return false;
  at += 10;
  extFlags_ = {at, static_cast<std::size_t>(eFlags), 0};
  at += extFlags_.count;
  at += at & 1;
  extNumbers_ = {at, static_cast<std::size_t>(eNumbers), 0};
  at += extNumbers_.count * numberBytes_;
  extStrings_ = {at, static_cast<std::size_t>(eStrings), 0};
  at += extStrings_.count * 2;
  // The name offsets lie in one run of shorts, flags first, then numbers, then strings. With 2
  // flags and 1 number they start at 0, 4 and 6 bytes into the run.
  extFlags_.names = at;
  extNumbers_.names = at + 2 * extFlags_.count;
  extStrings_.names = extNumbers_.names + 2 * extNumbers_.count;
  at = extStrings_.names + 2 * extStrings_.count;
  extTable_ = at;
  extTableSize_ = static_cast<std::size_t>(eTableBytes);
  if (at + extTableSize_ > size) return false;
  std::size_t valuesEnd = 0;
  if (!soundNumbers(extNumbers_) || !soundStrings(extStrings_, extTable_, extTableSize_, &valuesEnd)) return false;
  // Name offsets count from the end of the last string value, not from the table's start. With no
  // string values the two places are the same.
  extNames_ = extTable_ + valuesEnd;
  // Every name is there, ended inside the table.
  const std::size_t namesSize = extTableSize_ - valuesEnd;
  for (const Section* s : {&extFlags_, &extNumbers_, &extStrings_}) {
    for (std::size_t k = 0; k < s->count; ++k) {
      const int offset = i16(s->names + 2 * k);
      // Unlike a value, a name cannot be absent or cancelled, so -1 and -2 are refused too.
      if (offset < 0 || static_cast<std::size_t>(offset) >= namesSize) return false;
      if (!std::memchr(bytes_.data() + extNames_ + offset, '\0', namesSize - static_cast<std::size_t>(offset)))
        return false;
    }
  }
  extended_ = true;
  return true;
}

int TerminalDescription::shortAt(std::size_t at) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at);
  // The cast brings back the sign: 0xFFFF becomes -1 and 0xFFFE becomes -2. Reading byte by byte
  // needs no alignment and does not depend on the host's byte order.
  return static_cast<std::int16_t>(p[0] | p[1] << 8);
}

int TerminalDescription::numberAt(const Section& s, std::size_t index) const {
  if (numberBytes_ == 2) return shortAt(s.values + index * 2);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + s.values + index * numberBytes_);
  // Put together unsigned, since shifting a high byte into the sign bit of an int could overflow.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

const char* TerminalDescription::stringAt(std::size_t offsetField, std::size_t table) const {
  const int offset = shortAt(offsetField);
  // Absent and cancelled strings both end here. Any other result points into `bytes_`, so it lasts
  // no longer than the description.
  if (offset < 0) return nullptr;
  return bytes_.data() + table + static_cast<std::size_t>(offset);
}

std::optional<std::size_t> TerminalDescription::extendedIndex(const Section& s, std::string_view name) const {
  if (!extended_) return std::nullopt;
  for (std::size_t k = 0; k < s.count; ++k)
    if (name == bytes_.data() + extNames_ + static_cast<std::size_t>(shortAt(s.names + 2 * k))) return k;
  return std::nullopt;
}

const char* TerminalDescription::string(std::string_view name) const {
  const std::size_t i = stringIndex(name);
  // An entry may hold fewer strings than the library has names for; a known name past its count is
  // absent, and the extended names are not tried.
  if (i != SIZE_MAX) return i < strings_.count ? stringAt(strings_.values + 2 * i, table_) : nullptr;
  if (auto k = extendedIndex(extStrings_, name)) return stringAt(extStrings_.values + 2 * *k, extTable_);
  return nullptr;
}

int TerminalDescription::number(std::string_view name) const {
  const std::size_t i = indexIn(numnames, name);
  int value = -1;
  if (i != SIZE_MAX) {
    if (i < numbers_.count) value = numberAt(numbers_, i);
  } else if (auto k = extendedIndex(extNumbers_, name)) {
    value = numberAt(extNumbers_, *k);
  }
  // Folds cancelled (-2) into absent (-1).
  return value < 0 ? -1 : value;
}

bool TerminalDescription::flag(std::string_view name) const {
  const std::size_t i = indexIn(boolnames, name);
  std::size_t at = 0;
  if (i != SIZE_MAX) {
    if (i >= flags_.count) return false;
    at = flags_.values + i;
  } else if (auto k = extendedIndex(extFlags_, name)) {
    at = extFlags_.values + *k;
  } else {
    return false;
  }
  // Plain char may be unsigned, and a cancelled flag, stored as 0xFE, would then count as set.
  return static_cast<signed char>(bytes_[at]) > 0;
}

std::optional<TerminalDescription> TerminalDescription::find(const char* term) {
  if (!term || !*term || getauxval(AT_SECURE)) return std::nullopt;
  if (std::getenv("TERMINFO") || std::getenv("TERMINFO_DIRS")) return std::nullopt;
  const std::string_view name(term);
  // The name becomes the last part of a path, so it must not lead to another directory.
  if (name.find('/') != std::string_view::npos || name == "." || name == ".." || name.size() > 255)
    return std::nullopt;

  // The system's directories, in the order this system's terminfo library
  // was built to search them.
  std::string places[4] = {"", "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  if (const char* home = std::getenv("HOME"); home && *home) places[0] = std::string(home) + "/.terminfo";
  static const char kHex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(name[0]);
  const std::string letter(1, name[0]);
  // For 'x' (0x78) this is \"78\".
  const std::string hex{kHex[first >> 4], kHex[first & 15]};
  for (const std::string& place : places) {
    if (place.empty()) continue;
    for (const std::string* sub : {&letter, &hex}) {
      const std::string path = place + "/" + *sub + "/" + std::string(name);
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        // Only a missing file or directory moves the search on. Another error, such as a denied
        // permission, ends it, so that a later entry does not stand in for one that exists.
        if (errno == ENOENT || errno == ENOTDIR) continue;
        return std::nullopt;
      }
      std::string bytes;
      bytes.reserve(4096);
      char buffer[4096];
      bool sound = true;
      while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) break;
        // The size is tested before appending, so `bytes` never grows past the limit. A directory
        // opened by this path fails in read and ends here too.
        if (got < 0 || bytes.size() + static_cast<std::size_t>(got) > kMostEntryBytes) {
          sound = false;
          break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
      }
      ::close(fd);
      if (!sound) return std::nullopt;
      return fromBytes(std::move(bytes));
    }
  }
  return std::nullopt;
}

}  // namespace dolv
