#include "ops/byte_scan.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dolv {
namespace {

using Bytes = std::uint8_t __attribute__((vector_size(16)));

Bytes load(const char* at) {
  Bytes v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// `byte` in each of the 16 bytes.
Bytes splat(std::uint8_t byte) { return Bytes{} + byte; }

// 0xFF in each byte of `v` that equals that byte of `w`, 0 elsewhere. Kept
// unsigned: GCC builds a needless and-not into an or of signed results.
Bytes equal(Bytes v, Bytes w) { return std::bit_cast<Bytes>(v == w); }

// One bit for each byte of `m` that matched, byte 0 in bit 0.
std::uint32_t bitsOf(Bytes m) {
#if defined(__SSE2__)
  return static_cast<std::uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(m)));
#else
  std::uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<std::uint32_t>(m[i] & 1) << i;
  return bits;
#endif
}

bool none(Bytes m) {
#if defined(__SSE2__)
  return bitsOf(m) == 0;
#else
  std::uint64_t halves[2];
  std::memcpy(halves, &m, sizeof halves);
  return (halves[0] | halves[1]) == 0;
#endif
}

// A BytesFilter spread over the 16 bytes of a vector.
struct VectorFilter {
  explicit VectorFilter(const BytesFilter& f)
      : mask1(splat(f.mask1)), value1(splat(f.value1)), mask2(splat(f.mask2)), value2(splat(f.value2)) {}
  Bytes mask1, value1, mask2, value2;
};

constexpr std::size_t kStepStarts = 64;  // the starts a filter looks at in one step

// The two filters of a pattern, their bytes held by value so that they stay
// in registers through the scan; `kCases` as SearchPattern::cases() says.
template <int kCases>
class Filter {
 public:
  explicit Filter(const SearchPattern& p)
      : first_(p.firstOffset()), second_(p.secondOffset()), firstMatch_(p.first()), secondMatch_(p.second()) {}

  // One bit for each of the kStepStarts starts from `at` on where both
  // filters pass; the data must hold them all in full. Inlined always:
  // called, it would reload the bytes compared against at each step.
  [[gnu::always_inline]] std::uint64_t starts(const char* at) const {
    // Written out: the compiler keeps a loop over the four in memory.
    const Bytes m0 = both(at);
    const Bytes m1 = both(at + 16);
    const Bytes m2 = both(at + 32);
    const Bytes m3 = both(at + 48);
    if (none(m0 | m1 | m2 | m3)) return 0;
    return bitsOf(m0) | std::uint64_t{bitsOf(m1)} << 16 | std::uint64_t{bitsOf(m2)} << 32 |
           std::uint64_t{bitsOf(m3)} << 48;
  }

 private:
  Bytes both(const char* at) const {
    return passing(load(at + first_), firstMatch_) & passing(load(at + second_), secondMatch_);
  }

  static Bytes passing(Bytes v, const VectorFilter& m) {
    if constexpr (kCases == 1) return equal(v, m.value1);
    if constexpr (kCases == 2) return equal(v | m.mask1, m.value1);
    if constexpr (kCases == 3) return equal(v | m.mask1, m.value1) | equal(v | m.mask2, m.value2);
  }

  std::size_t first_, second_;
  VectorFilter firstMatch_, secondMatch_;
};

// One-based offset of the first (`forward`) or last start of `bits`, a bit
// for each start from `from` on, where the pattern occurs; 0 for none. Out
// of line, so the scan loop keeps its values in registers.
[[gnu::noinline]] std::int64_t checkStarts(const SearchPattern& p, const char* data, const char* end, std::size_t from,
                                           std::uint64_t bits, bool forward) {
  while (bits != 0) {
    const int k = forward ? std::countr_zero(bits) : 63 - std::countl_zero(bits);
    if (p.matchAt(data + from + k, end) != 0) return static_cast<std::int64_t>(from + k) + 1;
    bits &= ~(std::uint64_t{1} << k);
  }
  return 0;
}

// The vector scan of `count` starts, at least one step's.
template <int kCases>
std::int64_t scan(const SearchPattern& p, const char* data, std::size_t size, std::size_t count, bool forward) {
  const Filter<kCases> filter(p);
  const char* end = data + size;
  // Whole steps from the first start on, or back from the last; a step back
  // adds the stride's unsigned negative.
  const std::size_t stride = forward ? kStepStarts : 0 - kStepStarts;
  std::size_t from = forward ? 0 : count - kStepStarts;
  for (std::size_t steps = count / kStepStarts; steps > 0; --steps, from += stride) {
    const std::uint64_t bits = filter.starts(data + from);
    if (bits == 0) continue;
    if (std::int64_t hit = checkStarts(p, data, end, from, bits, forward)) return hit;
  }
  const std::size_t done = count / kStepStarts * kStepStarts;  // starts looked at
  if (done == count) return 0;
  // The last step lies at the far end and passes over the starts already seen.
  from = forward ? count - kStepStarts : 0;
  const std::uint64_t unseen = forward ? ~std::uint64_t{0} << (done - from) : ~(~std::uint64_t{0} << (count - done));
  return checkStarts(p, data, end, from, filter.starts(data + from) & unseen, forward);
}

}  // namespace

std::int64_t findOccurrence(const SearchPattern& p, const char* data, std::size_t size, bool forward) {
  if (!p.findable() || p.minLength() > size) return 0;
  // The starts that leave room for the shortest occurrence; the filters'
  // bytes lie below minLength, so every start's bytes are there.
  const std::size_t count = size - p.minLength() + 1;
  if (count < kStepStarts) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = forward ? k : count - 1 - k;
      if (p.matchAt(data + at, data + size) != 0) return static_cast<std::int64_t>(at) + 1;
    }
    return 0;
  }
  switch (p.cases()) {
    case 1:
      return scan<1>(p, data, size, count, forward);
    case 2:
      return scan<2>(p, data, size, count, forward);
    case 3:
      return scan<3>(p, data, size, count, forward);
    default:
      return 0;
  }
}

}  // namespace dolv
