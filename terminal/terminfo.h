// A terminal's capabilities as its compiled terminfo entry gives them, read
// straight from the entry's file. The terminfo library's own set-up reads the
// same file, but costs every start of the viewer system calls and fresh
// memory; this reader opens one file and keeps its bytes. Where the
// environment or the entry is anything but the usual, it gives up and the
// library is asked instead, so the answer is always the library's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dolv {

class TerminalDescription {
 public:
  // The description in a compiled entry: the legacy format or the one with
  // 32-bit numbers, with or without the extended capabilities after it.
  // Nothing for bytes that are not a whole, consistent entry.
  static std::optional<TerminalDescription> fromBytes(std::string bytes);

  // The entry of terminal type `term` in the places the terminfo library
  // looks when nothing in the environment moves them: ~/.terminfo, then the
  // system's directories, each as <first letter>/<name> or as <hex code of
  // the first letter>/<name>. Nothing when TERMINFO or TERMINFO_DIRS is set,
  // when the program runs with rights other than its user's, when no entry
  // is there, or when the first one found cannot be read or is damaged.
  static std::optional<TerminalDescription> find(const char* term);

  // The capability `name` (a terminfo short name such as "cup" or "kLFT5"),
  // as the library's tigetstr, tigetnum and tigetflag give it: nullptr, -1
  // and false when the terminal lacks it or cancels it.
  const char* string(std::string_view name) const;
  int number(std::string_view name) const;
  bool flag(std::string_view name) const;

 private:
  TerminalDescription() = default;
  bool parse();

  // One kind of capability: its values' place in bytes_, and for the
  // extended ones where the names' offsets are.
  struct Section {
    std::size_t values = 0;  // the flags, numbers or string offsets
    std::size_t count = 0;
    std::size_t names = 0;   // extended only: the name offsets
  };
  int shortAt(std::size_t at) const;  // a little-endian 16-bit number at byte `at`
  int numberAt(const Section& s, std::size_t index) const;
  const char* stringAt(std::size_t offsetField, std::size_t table) const;
  std::optional<std::size_t> extendedIndex(const Section& s, std::string_view name) const;

  std::string bytes_;
  std::size_t numberBytes_ = 2;
  Section flags_, numbers_, strings_;
  std::size_t table_ = 0, tableSize_ = 0;
  bool extended_ = false;
  Section extFlags_, extNumbers_, extStrings_;
  std::size_t extTable_ = 0, extTableSize_ = 0, extNames_ = 0;
};

}  // namespace dolv
