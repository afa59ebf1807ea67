// Counting bytes on 512-bit vectors, without a counter per byte: each block of
// 512 bytes is turned into eight bit planes (plane k holds bit k of all 512
// bytes, in one order shared by all planes). What is counted first is, for
// every set x of the eight bits, how many bytes have all the bits of x set:
// the AND of the upper half's planes in x with the lower half's, then a
// population count. The number of bytes of exactly the value v follows from
// those by inclusion and exclusion, once per call. That is three vector
// operations per set per block whatever the data (two where either half of
// x is empty, none for the empty set), where a table of counters takes a load
// and a store per byte and stalls on repeated values; counting sets rather
// than values needs 11 ANDs per half where the 16 values of a half need 24.
#if defined(__x86_64__) || defined(__i386__)

// GCC 12 takes the intrinsics' "undefined" vectors for uninitialized reads
// once enough of them are inlined together (its bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "stats/byte_count_kernels.h"

#define CLKBX_COUNT512 __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vpopcntdq,gfni")))
#define CLKBX_COUNT512_INLINE \
  __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vpopcntdq,gfni"), always_inline)) inline

namespace byte_count {
namespace {

constexpr std::size_t kBlockBytes = 512;
// The sets of the four bits of one half of a byte; index 0, the empty set,
// has no mask.
constexpr int kHalfSets = 16;
// Blocks whose masks are made before they are counted: their 30 KiB of masks
// stay in the first-level cache while every upper set passes over them.
constexpr std::size_t kChunkBlocks = 16;

// (std::array would drop the vector type's alignment attribute, so plain arrays.)
struct SetMasks {
  __m512i upper[kChunkBlocks][kHalfSets];
  __m512i lower[kChunkBlocks][kHalfSets];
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

// The products of the non-empty sets of four planes: masks[s] marks the
// bytes that have every bit of s set (bit i of s standing for planes[i]),
// each made from a smaller set's product with one AND.
CLKBX_COUNT512_INLINE void set_masks(const __m512i (&planes)[4], __m512i (&masks)[kHalfSets]) {
  for (std::size_t s = 1; s < kHalfSets; ++s) {
    const auto top = static_cast<std::size_t>(std::bit_width(s) - 1);
    const std::size_t rest = s & ~(std::size_t{1} << top);
    masks[s] = rest == 0 ? planes[top] : _mm512_and_si512(masks[rest], planes[top]);
  }
}

// Adds to sums[16h + l] the bytes that have every bit of the set 16h + l:
// the population count of upper[h] & lower[l], where an empty half stands for
// all bytes and needs no AND. sums[0], every byte, is left to the caller. The
// 16 sums of one upper set stay in registers; two blocks a pass leave the
// compiler fewer register copies between passes.
CLKBX_COUNT512_INLINE void count_chunk(const SetMasks& masks, std::size_t blocks, __m512i (&sums)[256]) {
  __m512i sum[kHalfSets];
#pragma GCC unroll 16
  for (std::size_t l = 1; l < kHalfSets; ++l) sum[l] = _mm512_setzero_si512();
#pragma GCC unroll 2
  for (std::size_t k = 0; k < blocks; ++k) {
#pragma GCC unroll 16
    for (std::size_t l = 1; l < kHalfSets; ++l)
      sum[l] = _mm512_add_epi64(sum[l], _mm512_popcnt_epi64(masks.lower[k][l]));
  }
#pragma GCC unroll 16
  for (std::size_t l = 1; l < kHalfSets; ++l) sums[l] = _mm512_add_epi64(sums[l], sum[l]);

  for (std::size_t h = 1; h < kHalfSets; ++h) {
#pragma GCC unroll 16
    for (std::size_t l = 0; l < kHalfSets; ++l) sum[l] = _mm512_setzero_si512();
#pragma GCC unroll 2
    for (std::size_t k = 0; k < blocks; ++k) {
      const __m512i upper = masks.upper[k][h];
      sum[0] = _mm512_add_epi64(sum[0], _mm512_popcnt_epi64(upper));
#pragma GCC unroll 16
      for (std::size_t l = 1; l < kHalfSets; ++l)
        sum[l] = _mm512_add_epi64(sum[l], _mm512_popcnt_epi64(_mm512_and_si512(upper, masks.lower[k][l])));
    }
#pragma GCC unroll 16
    for (std::size_t l = 0; l < kHalfSets; ++l)
      sums[h * kHalfSets + l] = _mm512_add_epi64(sums[h * kHalfSets + l], sum[l]);
  }
}

}  // namespace

CLKBX_COUNT512 std::size_t count_blocks_avx512(ByteCounts& counts, const uint8_t* bytes, std::size_t size) {
  const std::size_t all_blocks = size / kBlockBytes;
  if (all_blocks == 0) return 0;
  __m512i sums[256];
  for (__m512i& sum : sums) sum = _mm512_setzero_si512();
  SetMasks masks;
  for (std::size_t done = 0; done < all_blocks;) {
    const std::size_t blocks = std::min(kChunkBlocks, all_blocks - done);
    for (std::size_t k = 0; k < blocks; ++k) {
      __m512i bit[8];
      bit_planes(bytes + (done + k) * kBlockBytes, bit);
      set_masks({bit[4], bit[5], bit[6], bit[7]}, masks.upper[k]);
      set_masks({bit[0], bit[1], bit[2], bit[3]}, masks.lower[k]);
    }
    count_chunk(masks, blocks, sums);
    done += blocks;
  }
  const std::size_t counted = all_blocks * kBlockBytes;

  // at_least[x], the bytes with every bit of x set, becomes the bytes of the
  // value x by taking away, a bit at a time, those that also have a bit x
  // lacks. The unsigned differences may wrap on the way; the results cannot.
  std::array<uint64_t, 256> at_least{};
  at_least[0] = counted;
  for (std::size_t x = 1; x < 256; ++x) at_least[x] = static_cast<uint64_t>(_mm512_reduce_add_epi64(sums[x]));
  for (std::size_t bit = 1; bit < 256; bit <<= 1)
    for (std::size_t x = 0; x < 256; ++x)
      if ((x & bit) == 0) at_least[x] -= at_least[x | bit];
  for (std::size_t v = 0; v < 256; ++v) {
    counts.counts[v] += at_least[v];
    counts.byte_sum += at_least[v] * v;
  }
  counts.total += counted;
  return counted;
}

}  // namespace byte_count

#endif
