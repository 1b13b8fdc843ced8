// What a search looks for in the document's own bytes. The search text is
// typed, so it is UTF-8, and a search finds what the screen shows: the text
// is written in the document's charset, and a search that ignores case
// matches every spelling that folds alike by that charset's own case pairs:
// Unicode simple case folding in UTF-8; in an 8-bit charset the pairs whose
// two letters are both characters of it (so in code page 437 ä/Ä and é/É
// pair, while α has no capital there). A text with a character the charset
// cannot hold is found nowhere: a search never looks for what is left when
// that character is dropped.
//
// The vector scan (ops/byte_scan.h) looks for the places where an occurrence
// may begin by two of its bytes at fixed offsets; a pattern chooses them,
// describes for each which document bytes may stand there, and then checks
// each such place in full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/charset.h"

namespace dolv {

// The search text as SearchState keeps it (UTF-8) for a search that ignores
// case in a document of `charset`: each character replaced by the one that
// stands for its case pair, in UTF-8 its simple case folding, in an 8-bit
// charset the capital (so "the" is kept as "THE" there). Characters the
// charset cannot hold are kept as typed.
std::string foldSearchText(Charset charset, std::string_view typed);

// The document bytes that may stand at one place of an occurrence, as the
// vector filter compares against them: a byte b passes when (b | mask1) ==
// value1, or, with `cases` 3, when (b | mask2) == value2. With `cases` 1
// only b == value1 passes; 0 means no byte does. Every byte of the set
// passes; a few others may too, which the full check then turns away.
struct BytesFilter {
  std::uint8_t mask1 = 0, value1 = 0, mask2 = 0, value2 = 0;
  int cases = 0;
};

class SearchPattern {
 public:
  // `text` is UTF-8. Ignoring case, it may be folded already or not.
  SearchPattern(Charset charset, std::string_view text, bool ignoreCase);
  // `bytes` themselves, exactly, whatever they are in any charset.
  static SearchPattern exactBytes(std::string_view bytes);

  // False when the charset cannot hold a character of the text, or the text
  // is empty: nothing matches.
  bool findable() const { return findable_; }
  // The fewest and the most document bytes an occurrence covers (equal
  // unless a case pair's two spellings differ in length, as k and the Kelvin
  // sign do in UTF-8).
  std::size_t minLength() const { return minLength_; }
  std::size_t maxLength() const { return maxLength_; }
  // The filters of the occurrence's bytes at firstOffset() and at
  // secondOffset() (both below minLength(), the first not after the second).
  const BytesFilter& first() const { return first_; }
  const BytesFilter& second() const { return second_; }
  std::size_t firstOffset() const { return firstOffset_; }
  std::size_t secondOffset() const { return secondOffset_; }
  // The larger of the two filters' cases.
  int cases() const { return cases_; }

  // The bytes of the occurrence that begins at `at`, 0 when none does. No
  // byte at or past `end` is looked at; `at` + minLength() <= `end`.
  std::size_t matchAt(const char* at, const char* end) const {
    switch (kind_) {
      case Kind::Exact:
        return std::memcmp(at, bytes_.data(), bytes_.size()) == 0 ? bytes_.size() : 0;
      case Kind::ByteFold:
        for (std::size_t j = 0; j < bytes_.size(); ++j)
          if ((*table_)[static_cast<std::uint8_t>(at[j])] != static_cast<std::uint8_t>(bytes_[j])) return 0;
        return bytes_.size();
      case Kind::UnicodeFold:
        return matchFolded(at, end);
    }
    return 0;
  }

 private:
  enum class Kind { Exact, ByteFold, UnicodeFold };

  // The UTF-8 bytes of one character of a case pair.
  struct Spelling {
    std::uint8_t length = 0;
    char bytes[4] = {};
  };
  static constexpr int kMaxSpellings = 8;  // more than any character has
  // One character of the text: every spelling the document may have there.
  struct Place {
    int count = 0;
    Spelling spellings[kMaxSpellings];
  };
  // In UTF-8, the bytes from here on start a character of two bytes or more.
  static constexpr int kFirstLeadByte = 0xC0;

  SearchPattern() = default;
  // Sets the lengths, offsets and filters from places_.
  void describePlaces();
  // The same for a text of bytes_, one byte a place; `utf8` when they are UTF-8.
  void describeBytes(bool utf8);
  void setFilters(const std::array<bool, 256>& firstSet, const std::array<bool, 256>& secondSet);
  std::size_t matchFolded(const char* at, const char* end) const;

  Kind kind_ = Kind::Exact;
  bool findable_ = false;
  std::string bytes_;          // Exact, ByteFold: the text in the charset (folded for ByteFold)
  std::vector<Place> places_;  // UnicodeFold: the text's characters
  const std::array<std::uint8_t, 256>* table_ = nullptr;  // ByteFold: each byte's case pair's capital
  std::size_t minLength_ = 0, maxLength_ = 0, firstOffset_ = 0, secondOffset_ = 0;
  BytesFilter first_, second_;
  int cases_ = 0;
};

}  // namespace dolv
