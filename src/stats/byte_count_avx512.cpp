// Counting bytes on 512-bit vectors, without a counter per byte: each block of
// 512 bytes is turned into eight bit planes (plane k holds bit k of all 512
// bytes, in one order shared by all planes). The upper four planes give 16
// masks, one per value of the upper half of the byte, and the lower four 16
// masks for the lower half; the count of the value 16h + l in the block is the
// population count of upper[h] & lower[l]. That is three vector operations
// per value per block whatever the data, where a table of counters takes a
// load and a store per byte and stalls on repeated values.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "stats/byte_count_kernels.h"

#define CLKBX_COUNT512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vpopcntdq,gfni")))
#define CLKBX_COUNT512_INLINE \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vpopcntdq,gfni"), always_inline)) inline

namespace byte_count {
namespace {

constexpr std::size_t kBlockBytes = 512;
constexpr int kNibbleValues = 16;
// Blocks whose masks are made before they are counted: their 32 KiB of masks
// stay in the first-level cache while every upper value passes over them.
constexpr std::size_t kChunkBlocks = 16;

// (std::array would drop the vector type's alignment attribute, so plain arrays.)
struct NibbleMasks {
  __m512i upper[kChunkBlocks][kNibbleValues];
  __m512i lower[kChunkBlocks][kNibbleValues];
};

// Within each 8-byte word, byte i of the bit-matrix transpose holds bit i of
// the word's eight bytes; the byte permute then gathers, per bit, those bytes
// of all eight words into one word, and the word transpose across the eight
// vectors gathers each bit's words into one vector.
alignas(64) constexpr std::array<uint8_t, 64> kGatherBit = [] {
  std::array<uint8_t, 64> order{};
  for (int bit = 0; bit < 8; ++bit)
    for (int word = 0; word < 8; ++word)
      order[static_cast<std::size_t>(bit * 8 + word)] = static_cast<uint8_t>(word * 8 + bit);
  return order;
}();

// The word transpose below leaves bit b's plane at kPlaneOfBit[b].
constexpr std::array<int, 8> kPlaneOfBit = {0, 4, 2, 6, 1, 5, 3, 7};

CLKBX_COUNT512_INLINE void bit_planes(const uint8_t* block, __m512i (&bits)[8]) {
  const __m512i select_bit = _mm512_set1_epi64(0x8040201008040201LL);
  const __m512i gather = _mm512_load_si512(kGatherBit.data());
  __m512i u[8], t[8], s[8], p[8];
  for (std::size_t r = 0; r < 8; ++r) {
    const __m512i data = _mm512_loadu_si512(block + 64 * r);
    u[r] = _mm512_permutexvar_epi8(gather, _mm512_gf2p8affine_epi64_epi8(select_bit, data, 0));
  }
  for (std::size_t k = 0; k < 8; k += 2) {
    t[k] = _mm512_unpacklo_epi64(u[k], u[k + 1]);
    t[k + 1] = _mm512_unpackhi_epi64(u[k], u[k + 1]);
  }
  for (std::size_t k = 0; k < 2; ++k) {
    s[2 * k] = _mm512_shuffle_i64x2(t[k], t[k + 2], 0x88);
    s[2 * k + 1] = _mm512_shuffle_i64x2(t[k], t[k + 2], 0xDD);
    s[2 * k + 4] = _mm512_shuffle_i64x2(t[k + 4], t[k + 6], 0x88);
    s[2 * k + 5] = _mm512_shuffle_i64x2(t[k + 4], t[k + 6], 0xDD);
  }
  for (std::size_t k = 0; k < 4; ++k) {
    p[2 * k] = _mm512_shuffle_i64x2(s[k], s[k + 4], 0x88);
    p[2 * k + 1] = _mm512_shuffle_i64x2(s[k], s[k + 4], 0xDD);
  }
  for (std::size_t b = 0; b < 8; ++b) bits[b] = p[static_cast<std::size_t>(kPlaneOfBit[b])];
}

// The 16 masks of the values of four bits, the first the highest:
// masks[v] marks the bytes whose four bits read v.
CLKBX_COUNT512_INLINE void value_masks(__m512i a, __m512i b, __m512i c, __m512i d, __m512i (&masks)[kNibbleValues]) {
  const __m512i ab[4] = {_mm512_ternarylogic_epi64(a, b, a, 0x03), _mm512_andnot_si512(a, b), _mm512_andnot_si512(b, a),
                         _mm512_and_si512(a, b)};
  for (std::size_t x = 0; x < 4; ++x) {
    const __m512i c0 = _mm512_andnot_si512(c, ab[x]);
    const __m512i c1 = _mm512_and_si512(c, ab[x]);
    masks[x * 4 + 0] = _mm512_andnot_si512(d, c0);
    masks[x * 4 + 1] = _mm512_and_si512(d, c0);
    masks[x * 4 + 2] = _mm512_andnot_si512(d, c1);
    masks[x * 4 + 3] = _mm512_and_si512(d, c1);
  }
}

// Adds the counts of `blocks` blocks to sums[16h + l], eight partial sums
// per value. The 16 sums of one upper value stay in registers; two blocks a
// pass leave the compiler fewer register copies between passes (about 5%
// faster here).
CLKBX_COUNT512_INLINE void count_chunk(const NibbleMasks& masks, std::size_t blocks, __m512i (&sums)[256]) {
  for (std::size_t h = 0; h < kNibbleValues; ++h) {
    __m512i sum[kNibbleValues];
#pragma GCC unroll 16
    for (std::size_t l = 0; l < kNibbleValues; ++l) sum[l] = _mm512_setzero_si512();
#pragma GCC unroll 2
    for (std::size_t k = 0; k < blocks; ++k) {
      const __m512i upper = masks.upper[k][h];
#pragma GCC unroll 16
      for (std::size_t l = 0; l < kNibbleValues; ++l)
        sum[l] = _mm512_add_epi64(sum[l], _mm512_popcnt_epi64(_mm512_and_si512(upper, masks.lower[k][l])));
    }
#pragma GCC unroll 16
    for (std::size_t l = 0; l < kNibbleValues; ++l)
      sums[h * kNibbleValues + l] = _mm512_add_epi64(sums[h * kNibbleValues + l], sum[l]);
  }
}

}  // namespace

CLKBX_COUNT512 std::size_t count_blocks_avx512(ByteCounts& counts, const uint8_t* bytes, std::size_t size) {
  const std::size_t all_blocks = size / kBlockBytes;
  if (all_blocks == 0) return 0;
  __m512i sums[256];
  for (__m512i& sum : sums) sum = _mm512_setzero_si512();
  NibbleMasks masks;
  for (std::size_t done = 0; done < all_blocks;) {
    const std::size_t blocks = std::min(kChunkBlocks, all_blocks - done);
    for (std::size_t k = 0; k < blocks; ++k) {
      __m512i bit[8];
      bit_planes(bytes + (done + k) * kBlockBytes, bit);
      value_masks(bit[7], bit[6], bit[5], bit[4], masks.upper[k]);
      value_masks(bit[3], bit[2], bit[1], bit[0], masks.lower[k]);
    }
    count_chunk(masks, blocks, sums);
    done += blocks;
  }
  for (std::size_t v = 0; v < 256; ++v) {
    const auto count = static_cast<uint64_t>(_mm512_reduce_add_epi64(sums[v]));
    counts.counts[v] += count;
    counts.byte_sum += count * v;
  }
  const std::size_t counted = all_blocks * kBlockBytes;
  counts.total += counted;
  return counted;
}

}  // namespace byte_count

#endif
