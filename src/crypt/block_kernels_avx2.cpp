// The inner loops on 32-byte vectors (AVX2). A byte shuffle only moves bytes
// within 16-byte halves, so a segment reversal that crosses the middle takes a
// second shuffle of the vector with its halves swapped. The swap is done in a
// register from the vector already loaded: loading the block a second time,
// half by half, costs more.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <array>

#include "crypt/block_kernels.h"

#define CLKBX_AVX2 __attribute__((target("avx2")))
#define CLKBX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace cipher_detail {
namespace {

constexpr std::size_t kWidth = 32;
constexpr std::size_t kHalf = 16;
constexpr int kMaxSegment = 17;
constexpr uint8_t kZero = 0x80;  // a shuffle index that yields 0

// For each segment length S: which byte every output position takes, split
// into the part found in its own half and the part found in the other half.
// Past the floor(32 / S) whole segments a vector holds, each byte keeps its
// place, and the pad mask is zero there, so those bytes are stored unchanged.
struct ShuffleTables {
  std::array<std::array<uint8_t, kWidth>, kMaxSegment + 1> same_half{};
  std::array<std::array<uint8_t, kWidth>, kMaxSegment + 1> other_half{};
  std::array<std::array<uint8_t, kWidth>, kMaxSegment + 1> pad_mask{};
};

constexpr ShuffleTables kTables = [] {
  ShuffleTables t{};
  for (std::size_t s = 2; s <= kMaxSegment; ++s) {
    const std::size_t covered = kWidth / s * s;
    for (std::size_t i = 0; i < kWidth; ++i) {
      const std::size_t from = i < covered ? i / s * s + (s - 1 - i % s) : i;
      const bool same = from / kHalf == i / kHalf;
      t.same_half[s][i] = same ? static_cast<uint8_t>(from % kHalf) : kZero;
      t.other_half[s][i] = same ? kZero : static_cast<uint8_t>(from % kHalf);
      t.pad_mask[s][i] = i < covered ? 0xFF : 0x00;
    }
  }
  return t;
}();

CLKBX_AVX2 inline __m256i load(const uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

CLKBX_AVX2 inline void store(uint8_t* at, __m256i bytes) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), bytes); }

CLKBX_AVX2 void xor_pad_avx2(uint8_t* block, const uint8_t* pad, std::size_t n) {
  std::size_t i = 0;
  for (; i + 2 * kWidth <= n; i += 2 * kWidth) {
    const __m256i a = load(block + i);
    const __m256i b = load(block + i + kWidth);
    store(block + i, _mm256_xor_si256(a, load(pad + i)));
    store(block + i + kWidth, _mm256_xor_si256(b, load(pad + i + kWidth)));
  }
  for (; i < n; ++i) block[i] = static_cast<uint8_t>(block[i] ^ pad[i]);
}

CLKBX_AVX2 void xor_short_period_pad_avx2(uint8_t* block, const uint8_t* pad, std::size_t n, std::size_t) {
  xor_pad_avx2(block, pad, n);
}

// One vector of whole segments reversed: the bytes found in their own half,
// and those found in the other half, taken from the vector with its halves
// swapped in a register.
template <bool kWithPad>
CLKBX_AVX2_INLINE __m256i reverse_vector(__m256i bytes, __m256i same, __m256i other, __m256i pad_mask,
                                         const uint8_t* pad) {
  const __m256i swapped = _mm256_permute4x64_epi64(bytes, 0x4E);
  __m256i result = _mm256_or_si256(_mm256_shuffle_epi8(bytes, same), _mm256_shuffle_epi8(swapped, other));
  if constexpr (kWithPad) result = _mm256_xor_si256(result, _mm256_and_si256(load(pad), pad_mask));
  return result;
}

template <bool kWithPad>
CLKBX_AVX2 std::size_t reverse_groups(uint8_t* block, std::size_t n, std::size_t whole, std::size_t length,
                                      const uint8_t* pad) {
  const std::size_t group = kWidth / length * length;
  // A group is done with vectors while all 32 bytes it loads lie in the block.
  if (group > whole || kWidth > n) return 0;
  const std::size_t last = std::min(whole - group, n - kWidth);
  const __m256i same = load(kTables.same_half[length].data());
  const __m256i other = load(kTables.other_half[length].data());
  const __m256i pad_mask = load(kTables.pad_mask[length].data());
  // Each store also writes the first bytes of the next group back unchanged.
  // The next group is loaded before that store: the values are the same, and
  // the load does not wait for a store it only partly overlaps.
  std::size_t at = 0;
  __m256i current = load(block);
  // Inside the loop the pad needs no mask: what it puts in the bytes past
  // the group is overwritten by the next store.
  const __m256i whole_pad = _mm256_set1_epi8(-1);
  for (; at + group <= last; at += group) {
    const __m256i next = load(block + at + group);
    store(block + at, reverse_vector<kWithPad>(current, same, other, whole_pad, pad + at));
    current = next;
  }
  store(block + at, reverse_vector<kWithPad>(current, same, other, pad_mask, pad + at));
  return at + group;
}

CLKBX_AVX2 void reverse_whole_segments_avx2(uint8_t* block, std::size_t n, int segment, const uint8_t* pad) {
  const auto length = static_cast<std::size_t>(segment);
  const std::size_t whole = n / length * length;
  const std::size_t done = pad == nullptr ? reverse_groups<false>(block, n, whole, length, pad)
                                          : reverse_groups<true>(block, n, whole, length, pad);
  reverse_segments_from(block, done, whole, segment, pad);
}

}  // namespace

const BlockKernels kAvx2Kernels = {xor_pad_avx2, xor_short_period_pad_avx2, reverse_whole_segments_avx2};

}  // namespace cipher_detail

#endif
