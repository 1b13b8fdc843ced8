#include "ops/search_pattern.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "text/cp437.h"
#include "text/decode.h"
#include "text/unicode.h"

namespace dolv {
namespace {

using CaseTable = std::array<std::uint8_t, 256>;

// Each byte of an 8-bit charset mapped to the capital of its case pair, by
// the Unicode simple case folding of the characters the bytes stand for: two
// bytes pair when their characters fold alike. A byte with no partner in the
// charset (α in code page 437, whose capital it lacks) and a byte the charset
// leaves undefined stand for themselves.
CaseTable buildCaseTable(Charset charset) {
  constexpr char32_t kNone = 0xFFFFFFFF;
  std::array<char32_t, 256> character{}, folded{};
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const text::CharRead r = text::readChar(charset, std::string_view(&byte, 1));
    character[b] = r.valid ? r.character : kNone;
    folded[b] = r.valid ? text::simpleFold(r.character) : kNone;
  }
  CaseTable table{};
  for (int b = 0; b < 256; ++b) {
    table[b] = static_cast<std::uint8_t>(b);
    if (folded[b] == kNone) continue;
    // The first byte of the pair that its folding changes: the capital.
    for (int other = 0; other < 256; ++other) {
      if (folded[other] == folded[b] && character[other] != folded[other]) {
        table[b] = static_cast<std::uint8_t>(other);
        break;
      }
    }
  }
  return table;
}

const CaseTable& caseTable(Charset charset) {
  static const CaseTable tables[] = {buildCaseTable(Charset::Cp437), buildCaseTable(Charset::Cp1252),
                                     buildCaseTable(Charset::Latin1)};
  switch (charset) {
    case Charset::Cp1252:
      return tables[1];
    case Charset::Latin1:
      return tables[2];
    default:
      return tables[0];
  }
}

// The characters of UTF-8 text; false when a byte starts no character.
bool decodeText(std::string_view text, std::u32string& out) {
  while (!text.empty()) {
    const text::CharRead r = text::readChar(Charset::Utf8, text);
    if (!r.valid) return false;
    out += r.character;
    text.remove_prefix(static_cast<std::size_t>(r.length));
  }
  return true;
}

std::string utf8Of(char32_t c) {
  std::string s;
  appendUtf8(s, c);
  return s;
}

// How many bytes pass a filter of one (mask, value) group.
int passing(std::uint8_t mask) { return 1 << std::popcount(mask); }

// The filter that lets every byte of `set` pass, and as few others as one
// or two (mask, value) groups can: bytes that differ in one bit (the two
// cases of an ASCII letter) share a group exactly.
BytesFilter filterOf(const std::array<bool, 256>& set) {
  std::vector<std::uint8_t> bytes;
  for (int b = 0; b < 256; ++b)
    if (set[b]) bytes.push_back(static_cast<std::uint8_t>(b));
  BytesFilter f;
  if (bytes.empty()) return f;
  auto groupMask = [&](unsigned members, std::uint8_t& value) {
    std::uint8_t mask = 0;
    bool first = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if ((members >> i & 1) == 0) continue;
      if (first) value = bytes[i];
      mask |= static_cast<std::uint8_t>(bytes[i] ^ value);
      first = false;
    }
    value |= mask;
    return mask;
  };
  // One group of them all.
  for (std::uint8_t b : bytes) f.mask1 |= static_cast<std::uint8_t>(b ^ bytes[0]);
  f.value1 = f.value2 = static_cast<std::uint8_t>(bytes[0] | f.mask1);
  f.mask2 = f.mask1;
  f.cases = f.mask1 == 0 ? 1 : 2;
  int best = passing(f.mask1);
  // Two groups, the first holding bytes[0]: tried for every split while the
  // splits are few.
  if (bytes.size() <= 12) {
    const unsigned all = (1u << bytes.size()) - 1;
    for (unsigned members = 1; members < all; members += 2) {
      std::uint8_t v1 = 0, v2 = 0;
      const std::uint8_t m1 = groupMask(members, v1);
      const std::uint8_t m2 = groupMask(all & ~members, v2);
      const int cost = passing(m1) + passing(m2);
      if (cost < best) {
        best = cost;
        f = {m1, v1, m2, v2, 3};
      }
    }
  }
  return f;
}

int passingCount(const BytesFilter& f) {
  if (f.cases == 0) return 0;
  return f.cases == 3 ? passing(f.mask1) + passing(f.mask2) : passing(f.mask1);
}

}  // namespace

std::string foldSearchText(Charset charset, std::string_view typed) {
  std::string out;
  while (!typed.empty()) {
    const text::CharRead r = text::readChar(Charset::Utf8, typed);
    const std::string_view spelled = typed.substr(0, static_cast<std::size_t>(r.length));
    typed.remove_prefix(static_cast<std::size_t>(r.length));
    if (!r.valid) {
      out += spelled;
      continue;
    }
    if (charset == Charset::Utf8) {
      appendUtf8(out, text::simpleFold(r.character));
      continue;
    }
    std::string byte;
    if (!text::appendInCharset(charset, r.character, byte) || byte.size() != 1) {
      out += spelled;
      continue;
    }
    const std::uint8_t capital = caseTable(charset)[static_cast<std::uint8_t>(byte[0])];
    if (capital == static_cast<std::uint8_t>(byte[0])) {
      out += spelled;
    } else {
      const char c = static_cast<char>(capital);
      appendUtf8(out, text::readChar(charset, std::string_view(&c, 1)).character);
    }
  }
  return out;
}

SearchPattern::SearchPattern(Charset charset, std::string_view text, bool ignoreCase) {
  std::u32string characters;
  if (text.empty() || !decodeText(text, characters)) return;

  if (ignoreCase && charset == Charset::Utf8) {
    kind_ = Kind::UnicodeFold;
    for (char32_t c : characters) {
      char32_t variants[kMaxSpellings];
      const int n = std::min(text::caseVariants(text::simpleFold(c), variants, kMaxSpellings), kMaxSpellings);
      Place& place = places_.emplace_back();
      for (int i = 0; i < n; ++i) {
        const std::string s = utf8Of(variants[i]);
        Spelling& spelling = place.spellings[place.count++];
        spelling.length = static_cast<std::uint8_t>(s.size());
        std::memcpy(spelling.bytes, s.data(), s.size());
      }
    }
    describePlaces();
    return;
  }
  for (char32_t c : characters)
    if (!text::appendInCharset(charset, c, bytes_)) return;
  if (ignoreCase) {
    kind_ = Kind::ByteFold;
    table_ = &caseTable(charset);
    for (char& b : bytes_) b = static_cast<char>((*table_)[static_cast<std::uint8_t>(b)]);
  }
  describeBytes(charset == Charset::Utf8);
}

SearchPattern SearchPattern::exactBytes(std::string_view bytes) {
  SearchPattern p;
  if (bytes.empty()) return p;
  p.bytes_ = bytes;
  p.describeBytes(false);
  return p;
}

void SearchPattern::describeBytes(bool utf8) {
  // One byte a place: the byte, or ignoring case every byte of its pair.
  auto setAt = [this](std::size_t j) {
    std::array<bool, 256> set{};
    const auto b = static_cast<std::uint8_t>(bytes_[j]);
    if (!table_) {
      set[b] = true;
    } else {
      for (int other = 0; other < 256; ++other) set[other] = (*table_)[other] == b;
    }
    return set;
  };
  minLength_ = maxLength_ = bytes_.size();
  firstOffset_ = 0;
  secondOffset_ = minLength_ - 1;
  if (utf8) {
    // The sets are single bytes: the first and the last that start no
    // character of two bytes or more.
    auto informative = [this](std::size_t j) { return static_cast<std::uint8_t>(bytes_[j]) < kFirstLeadByte; };
    while (firstOffset_ < secondOffset_ && !informative(firstOffset_)) ++firstOffset_;
    if (!informative(firstOffset_)) firstOffset_ = 0;
    while (secondOffset_ > firstOffset_ && !informative(secondOffset_)) --secondOffset_;
    if (secondOffset_ == firstOffset_) secondOffset_ = minLength_ - 1;
  }
  setFilters(setAt(firstOffset_), setAt(secondOffset_));
}

void SearchPattern::setFilters(const std::array<bool, 256>& firstSet, const std::array<bool, 256>& secondSet) {
  first_ = filterOf(firstSet);
  second_ = filterOf(secondSet);
  cases_ = first_.cases == 0 || second_.cases == 0 ? 0 : std::max(first_.cases, second_.cases);
  findable_ = cases_ > 0;
}

void SearchPattern::describePlaces() {
  for (const Place& place : places_) {
    std::size_t least = place.spellings[0].length, most = least;
    for (int i = 0; i < place.count; ++i) {
      least = std::min<std::size_t>(least, place.spellings[i].length);
      most = std::max<std::size_t>(most, place.spellings[i].length);
    }
    minLength_ += least;
    maxLength_ += most;
  }

  // The bytes that may stand at each offset below minLength, over every
  // combination of spellings: `reach` holds the offsets at which the next
  // place may begin.
  std::vector<std::array<bool, 256>> sets(minLength_, std::array<bool, 256>{});
  std::vector<char> reach(maxLength_ + 1, 0), next(maxLength_ + 1, 0);
  reach[0] = 1;
  for (const Place& place : places_) {
    std::fill(next.begin(), next.end(), 0);
    for (std::size_t o = 0; o <= maxLength_; ++o) {
      if (!reach[o]) continue;
      for (int i = 0; i < place.count; ++i) {
        const Spelling& s = place.spellings[i];
        for (std::size_t k = 0; k < s.length && o + k < minLength_; ++k)
          sets[o + k][static_cast<std::uint8_t>(s.bytes[k])] = true;
        next[o + s.length] = 1;
      }
    }
    reach.swap(next);
  }

  // The first byte looked at is the first that can start no character of
  // two bytes or more: such a byte says little, every letter of a script
  // starting with one of a few. The second is the last byte every
  // occurrence has that is such a byte too and lets few bytes pass, as far
  // from the first as can be (text's neighbouring bytes go together more
  // often); failing that, the one after the first that lets the fewest pass.
  auto informative = [&sets](std::size_t j) {
    for (int b = kFirstLeadByte; b < 256; ++b)
      if (sets[j][b]) return false;
    return true;
  };
  firstOffset_ = 0;
  while (firstOffset_ + 1 < minLength_ && !informative(firstOffset_)) ++firstOffset_;
  if (!informative(firstOffset_)) firstOffset_ = 0;
  secondOffset_ = firstOffset_;
  int passes = 257;
  for (std::size_t j = minLength_; j-- > firstOffset_ + 1;) {
    const int p = passingCount(filterOf(sets[j]));
    if (p <= 4 && informative(j)) {
      secondOffset_ = j;
      break;
    }
    if (p < passes) {
      passes = p;
      secondOffset_ = j;
    }
  }
  setFilters(sets[firstOffset_], sets[secondOffset_]);
}

std::size_t SearchPattern::matchFolded(const char* at, const char* end) const {
  // At most one spelling of a place fits: no character's UTF-8 begins
  // another's.
  const char* p = at;
  for (const Place& place : places_) {
    const auto left = static_cast<std::size_t>(end - p);
    const Spelling* s = place.spellings;
    const Spelling* last = s + place.count;
    while (s != last && (s->length > left || std::memcmp(p, s->bytes, s->length) != 0)) ++s;
    if (s == last) return 0;
    p += s->length;
  }
  return static_cast<std::size_t>(p - at);
}

}  // namespace dolv
