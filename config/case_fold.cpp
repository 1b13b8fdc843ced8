/*
 * Folds letter case byte by byte through one 256-entry table built at compile time, so folded text
 * keeps its length and its positions match the original.
 */
#include "config/case_fold.h"

#include <array>

namespace dolv {
namespace {

constexpr std::array<std::uint8_t, 256> buildTable() {
  std::array<std::uint8_t, 256> t{};
  // Identity comes first, so a byte that neither later step names folds to itself and not to 0.
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
  constexpr std::uint8_t pairs[][2] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F}, {0x87, 0x80},
      {0xC6, 0xC7}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7}, {0x8D, 0xDE},
      {0x91, 0x92}, {0xE4, 0xE5}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA}, {0x97, 0xEB},
      {0x98, 0x59}, {0x9B, 0x9D}, {0xE7, 0xE8}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9},
      {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}, {0xEC, 0xED},
  };
  for (const auto& p : pairs) t[p[0]] = p[1];
  return t;
}

constexpr std::array<std::uint8_t, 256> kFold = buildTable();

}  // namespace

std::uint8_t foldByte(std::uint8_t byte) { return kFold[byte]; }

std::string foldCase(std::string_view text) {
  std::string out(text);
  foldInPlace(out);
  return out;
}

void foldInPlace(std::string& text) {
  // Where char is signed, a byte above 127 is negative and would index before the table without
  // the inner cast.
  for (char& c : text) c = static_cast<char>(kFold[static_cast<std::uint8_t>(c)]);
}

}  // namespace dolv
