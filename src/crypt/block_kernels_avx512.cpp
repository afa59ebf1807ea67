// The inner loops on 64-byte vectors (AVX-512 with byte permutes). Step T
// writes the block in 64-byte chunks that line up with memory, as stores that
// straddle two cache lines would cost more than the permutes. Each chunk
// gathers its bytes with one two-vector permute, chosen by where the chunk
// falls in its first segment. Masked loads and stores touch nothing outside
// the block.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "crypt/block_kernels.h"

#define CLKBX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define CLKBX_AVX512_INLINE __attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline

namespace cipher_detail {
namespace {

constexpr std::size_t kWidth = 64;
constexpr std::size_t kMaxSegment = 17;
// One permute per segment length S and per phase, the chunk's offset into its
// first segment (0 to S-1): 2 + 3 + ... + 17 of them.
constexpr std::size_t kPermuteCount = (kMaxSegment * (kMaxSegment + 1)) / 2 - 1;
// A chunk at offset `at` reads the 128 bytes from at - 16 on: no segment that
// reaches into the chunk starts more than 16 bytes before it or ends more than
// 16 bytes after it.
constexpr std::size_t kLookBehind = 16;

struct PhasePermutes {
  std::array<uint16_t, kMaxSegment + 1> first{};  // S's permute for phase 0
  alignas(kWidth) std::array<std::array<uint8_t, kWidth>, kPermuteCount> order{};
};

// Output byte i of a chunk with phase `phase` is byte phase + i counted from
// the start of its first segment; it takes the byte at the mirror position of
// its segment, counted from 16 bytes before the chunk.
constexpr PhasePermutes kPermutes = [] {
  PhasePermutes t{};
  std::size_t next = 0;
  for (std::size_t s = 2; s <= kMaxSegment; ++s) {
    t.first[s] = static_cast<uint16_t>(next);
    for (std::size_t phase = 0; phase < s; ++phase, ++next) {
      for (std::size_t i = 0; i < kWidth; ++i) {
        const std::size_t at = phase + i;
        const std::size_t start = at / s * s;
        const std::size_t mirror = start + (s - 1) - (at - start);
        t.order[next][i] = static_cast<uint8_t>(mirror + kLookBehind - phase);
      }
    }
  }
  return t;
}();
static_assert(kPermutes.first[kMaxSegment] + kMaxSegment == kPermuteCount);

constexpr __mmask64 first_bytes(std::size_t count) {
  return count >= kWidth ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}

// n without its factors of 2: how many 64-byte steps a pattern of period n
// takes to line up with the vectors again (64 being a power of 2).
constexpr std::size_t odd_part(std::size_t n) {
  while (n % 2 == 0) n /= 2;
  return n;
}

CLKBX_AVX512 void xor_pad_avx512(uint8_t* block, const uint8_t* pad, std::size_t n) {
  // A first short step up to a 64-byte boundary of the block's memory, so
  // that the stores, dearer than the loads when they straddle cache lines,
  // are aligned from there on.
  std::size_t i = std::min(n, (kWidth - reinterpret_cast<std::uintptr_t>(block) % kWidth) % kWidth);
  if (i > 0) {
    const __mmask64 mask = first_bytes(i);
    const __m512i a = _mm512_maskz_loadu_epi8(mask, block);
    _mm512_mask_storeu_epi8(block, mask, _mm512_xor_si512(a, _mm512_maskz_loadu_epi8(mask, pad)));
  }
  // Four chunks a turn, their loads ahead of their stores.
  for (; i + 4 * kWidth <= n; i += 4 * kWidth) {
    const __m512i a = _mm512_xor_si512(_mm512_load_si512(block + i), _mm512_loadu_si512(pad + i));
    const __m512i b = _mm512_xor_si512(_mm512_load_si512(block + i + kWidth), _mm512_loadu_si512(pad + i + kWidth));
    const __m512i c =
        _mm512_xor_si512(_mm512_load_si512(block + i + 2 * kWidth), _mm512_loadu_si512(pad + i + 2 * kWidth));
    const __m512i d =
        _mm512_xor_si512(_mm512_load_si512(block + i + 3 * kWidth), _mm512_loadu_si512(pad + i + 3 * kWidth));
    _mm512_store_si512(block + i, a);
    _mm512_store_si512(block + i + kWidth, b);
    _mm512_store_si512(block + i + 2 * kWidth, c);
    _mm512_store_si512(block + i + 3 * kWidth, d);
  }
  for (; i < n; i += kWidth) {
    const __mmask64 mask = first_bytes(n - i);
    const __m512i a = _mm512_maskz_loadu_epi8(mask, block + i);
    _mm512_mask_storeu_epi8(block + i, mask, _mm512_xor_si512(a, _mm512_maskz_loadu_epi8(mask, pad + i)));
  }
}

// A pad that repeats every L bytes looks the same again after C aligned
// chunks, C = odd_part(L): at most 39 different pad vectors for L up to 40. Held in registers, up to 16 at a time,
// they spare the loop reading the pad along with the block.
constexpr std::size_t kMaxHeld = 16;

template <std::size_t kIndex, std::size_t kCount>
CLKBX_AVX512_INLINE void load_held(__m512i (&held)[kCount], const uint8_t* pad) {
  if constexpr (kIndex < kCount) {
    held[kIndex] = _mm512_loadu_si512(pad + kIndex * kWidth);
    load_held<kIndex + 1, kCount>(held, pad);
  }
}

CLKBX_AVX512_INLINE void xor_chunk(uint8_t* chunk, __m512i data, __m512i pad) {
  _mm512_store_si512(chunk, _mm512_xor_si512(data, pad));
}

// XORs aligned chunks kIndex onwards with the held vectors, four at a time
// with the loads ahead of the stores.
template <std::size_t kIndex, std::size_t kCount>
CLKBX_AVX512_INLINE void xor_held_chunks(uint8_t* chunks, const __m512i (&held)[kCount]) {
  if constexpr (kIndex + 4 <= kCount) {
    uint8_t* at = chunks + kIndex * kWidth;
    const __m512i a = _mm512_load_si512(at);
    const __m512i b = _mm512_load_si512(at + kWidth);
    const __m512i c = _mm512_load_si512(at + 2 * kWidth);
    const __m512i d = _mm512_load_si512(at + 3 * kWidth);
    xor_chunk(at, a, held[kIndex]);
    xor_chunk(at + kWidth, b, held[kIndex + 1]);
    xor_chunk(at + 2 * kWidth, c, held[kIndex + 2]);
    xor_chunk(at + 3 * kWidth, d, held[kIndex + 3]);
    xor_held_chunks<kIndex + 4, kCount>(chunks, held);
  } else if constexpr (kIndex < kCount) {
    uint8_t* at = chunks + kIndex * kWidth;
    xor_chunk(at, _mm512_load_si512(at), held[kIndex]);
    xor_held_chunks<kIndex + 1, kCount>(chunks, held);
  }
}

// One pass over `rounds` rounds of kRound chunks: chunks kFirst to
// kFirst + kCount - 1 of every round.
template <std::size_t kRound, std::size_t kFirst, std::size_t kCount>
CLKBX_AVX512 void xor_held_pass(uint8_t* block, const uint8_t* pad, std::size_t rounds) {
  __m512i held[kCount];
  load_held<0, kCount>(held, pad + kFirst * kWidth);
  uint8_t* chunks = block + kFirst * kWidth;
  for (std::size_t round = 0; round < rounds; ++round, chunks += kRound * kWidth) {
    xor_held_chunks<0, kCount>(chunks, held);
  }
}

template <std::size_t kRound, std::size_t kFirst>
CLKBX_AVX512_INLINE void xor_held_passes(uint8_t* block, const uint8_t* pad, std::size_t rounds) {
  if constexpr (kFirst < kRound) {
    constexpr std::size_t kCount = std::min(kMaxHeld, kRound - kFirst);
    xor_held_pass<kRound, kFirst, kCount>(block, pad, rounds);
    xor_held_passes<kRound, kFirst + kCount>(block, pad, rounds);
  }
}

// XORs whole rounds of chunks from an aligned block, a round being the
// pad's cycle of C chunks, repeated to at least four; returns how far it got.
template <std::size_t kCycle>
CLKBX_AVX512 std::size_t xor_held_pad(uint8_t* block, const uint8_t* pad, std::size_t n) {
  constexpr std::size_t kRound = kCycle * ((4 + kCycle - 1) / kCycle);
  const std::size_t rounds = n / (kRound * kWidth);
  xor_held_passes<kRound, 0>(block, pad, rounds);
  return rounds * kRound * kWidth;
}

template <std::size_t kCycle>
CLKBX_AVX512_INLINE std::size_t xor_held_pad_for(std::size_t cycle, uint8_t* block, const uint8_t* pad, std::size_t n) {
  if constexpr (kCycle > kMaxShortPeriod) {
    return 0;
  } else {
    return cycle == kCycle ? xor_held_pad<kCycle>(block, pad, n) : xor_held_pad_for<kCycle + 2>(cycle, block, pad, n);
  }
}

CLKBX_AVX512 void xor_short_period_pad_avx512(uint8_t* block, const uint8_t* pad, std::size_t n, std::size_t period) {
  const std::size_t head = (kWidth - reinterpret_cast<std::uintptr_t>(block) % kWidth) % kWidth;
  if (period == 0 || period > kMaxShortPeriod || n <= head) {
    xor_pad_avx512(block, pad, n);
    return;
  }
  xor_pad_avx512(block, pad, head);
  uint8_t* const aligned = block + head;
  const uint8_t* const aligned_pad = pad + head;
  const std::size_t rest = n - head;
  const std::size_t done = xor_held_pad_for<1>(odd_part(period), aligned, aligned_pad, rest);
  xor_pad_avx512(aligned + done, aligned_pad + done, rest - done);
}

// 64 bytes from `from` on, as far as they lie before `end`.
CLKBX_AVX512 inline __m512i load_before(const uint8_t* block, std::size_t from, std::size_t end) {
  if (from + kWidth <= end) return _mm512_loadu_si512(block + from);
  return _mm512_maskz_loadu_epi8(from < end ? first_bytes(end - from) : 0, block + (from < end ? from : end));
}

// Permutes one chunk, XORs the pad in and stores its first `length` bytes.
template <bool kWithPad>
CLKBX_AVX512 inline void store_chunk(uint8_t* block, std::size_t at, std::size_t length, __m512i order, __m512i low,
                                     __m512i high, const uint8_t* pad) {
  __m512i bytes = _mm512_permutex2var_epi8(low, order, high);
  if (length == kWidth) {
    if constexpr (kWithPad) bytes = _mm512_xor_si512(bytes, _mm512_loadu_si512(pad + at));
    _mm512_storeu_si512(block + at, bytes);
    return;
  }
  const __mmask64 mask = first_bytes(length);
  if constexpr (kWithPad) bytes = _mm512_xor_si512(bytes, _mm512_maskz_loadu_epi8(mask, pad + at));
  _mm512_mask_storeu_epi8(block + at, mask, bytes);
}

template <std::size_t kIndex, std::size_t kRound>
CLKBX_AVX512_INLINE void fill_round_orders(__m512i (&orders)[kRound], const uint8_t* table, std::size_t phase,
                                           std::size_t advance, std::size_t segment) {
  if constexpr (kIndex < kRound) {
    orders[kIndex] = _mm512_load_si512(table + phase * kWidth);
    const std::size_t next = phase + advance;
    fill_round_orders<kIndex + 1, kRound>(orders, table, next >= segment ? next - segment : next, advance, segment);
  }
}

// The phase of successive aligned chunks steps by 64 mod S and comes back
// to where it started after odd_part(S) chunks: 1 for S = 2, 4, 8, 16; S for
// odd S. A round is that many chunks, with each chunk's permute held in its
// own register instead of loaded from the table every time.

template <std::size_t kIndex, std::size_t kRound, bool kWithPad>
CLKBX_AVX512_INLINE void reverse_round_from(uint8_t* block, std::size_t at, __m512i& low,
                                            const __m512i (&orders)[kRound], const uint8_t* pad) {
  if constexpr (kIndex < kRound) {
    const std::size_t chunk = at + kIndex * kWidth;
    const __m512i high = _mm512_loadu_si512(block + chunk + kWidth - kLookBehind);
    __m512i bytes = _mm512_permutex2var_epi8(low, orders[kIndex], high);
    if constexpr (kWithPad) bytes = _mm512_xor_si512(bytes, _mm512_loadu_si512(pad + chunk));
    _mm512_store_si512(block + chunk, bytes);
    low = high;
    reverse_round_from<kIndex + 1, kRound, kWithPad>(block, at, low, orders, pad);
  }
}

// Whole rounds from `at` (aligned, with `low` holding the 64 bytes from 16
// before it) while all their inputs lie before `whole`; returns where they
// stopped, at the same phase.
template <std::size_t kRound, bool kWithPad>
CLKBX_AVX512 std::size_t reverse_rounds(uint8_t* block, std::size_t at, std::size_t phase, std::size_t whole,
                                        std::size_t segment, __m512i& low, const uint8_t* pad) {
  const uint8_t* const table = kPermutes.order[kPermutes.first[segment]].data();
  __m512i orders[kRound];
  fill_round_orders<0, kRound>(orders, table, phase, kWidth % segment, segment);
  for (; at + kRound * kWidth + kWidth - kLookBehind <= whole; at += kRound * kWidth) {
    reverse_round_from<0, kRound, kWithPad>(block, at, low, orders, pad);
  }
  return at;
}

template <bool kWithPad>
CLKBX_AVX512 std::size_t reverse_in_rounds(uint8_t* block, std::size_t at, std::size_t phase, std::size_t whole,
                                           std::size_t segment, __m512i& low, const uint8_t* pad) {
  switch (odd_part(segment)) {
    case 1: return reverse_rounds<1, kWithPad>(block, at, phase, whole, segment, low, pad);
    case 3: return reverse_rounds<3, kWithPad>(block, at, phase, whole, segment, low, pad);
    case 5: return reverse_rounds<5, kWithPad>(block, at, phase, whole, segment, low, pad);
    case 7: return reverse_rounds<7, kWithPad>(block, at, phase, whole, segment, low, pad);
    case 9: return reverse_rounds<9, kWithPad>(block, at, phase, whole, segment, low, pad);
    case 11: return reverse_rounds<11, kWithPad>(block, at, phase, whole, segment, low, pad);
    case 13: return reverse_rounds<13, kWithPad>(block, at, phase, whole, segment, low, pad);
    case 15: return reverse_rounds<15, kWithPad>(block, at, phase, whole, segment, low, pad);
    case 17: return reverse_rounds<17, kWithPad>(block, at, phase, whole, segment, low, pad);
    default: return at;
  }
}

template <bool kWithPad>
CLKBX_AVX512 void reverse_chunks(uint8_t* block, std::size_t whole, std::size_t segment, const uint8_t* pad) {
  const uint8_t* const orders = kPermutes.order[kPermutes.first[segment]].data();
  const auto order_for = [orders](std::size_t phase) { return orders + phase * kWidth; };
  const std::size_t full_chunk_advance = kWidth % segment;
  const auto next_phase = [segment, full_chunk_advance](std::size_t phase) {
    const std::size_t advanced = phase + full_chunk_advance;
    return advanced >= segment ? advanced - segment : advanced;
  };

  // The head: up to where the block's memory is 64-byte aligned, and at least
  // 16 bytes, in one or two chunks whose inputs start at a segment start.
  // From there on every chunk is stored aligned and reads the 128 bytes from
  // 16 before it, half of them shared with the chunk before.
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(block) % kWidth;
  std::size_t head = kWidth - misalignment;
  if (head < kLookBehind) head += kWidth;
  head = std::min(head, whole);
  const std::size_t second_at = std::min(head, kWidth);
  const std::size_t second_phase = second_at % segment;
  const std::size_t second_base = second_at - second_phase;
  // Everything the head and the first aligned chunk read is loaded before the
  // head is stored over it.
  const __m512i first_low = load_before(block, 0, whole);
  const __m512i first_high = load_before(block, kWidth, whole);
  const __m512i second_low = load_before(block, second_base, whole);
  const __m512i second_high = load_before(block, second_base + kWidth, whole);
  std::size_t at = head;
  std::size_t phase = at % segment;
  __m512i low = at < whole ? load_before(block, at - kLookBehind, whole) : first_low;
  // The table counts from 16 bytes before the chunk; the head's inputs start
  // at the chunk's first segment instead.
  const __m512i back = _mm512_set1_epi8(static_cast<char>(kLookBehind));
  store_chunk<kWithPad>(block, 0, second_at, _mm512_sub_epi8(_mm512_load_si512(order_for(0)), back), first_low,
                        first_high, pad);
  if (head > second_at) {
    const __m512i order = _mm512_add_epi8(_mm512_load_si512(order_for(second_phase)),
                                          _mm512_set1_epi8(static_cast<char>(second_phase - kLookBehind)));
    store_chunk<kWithPad>(block, second_at, head - second_at, order, second_low, second_high, pad);
  }

  // Rounds of whole chunks with their permutes held in registers.
  at = reverse_in_rounds<kWithPad>(block, at, phase, whole, segment, low, pad);
  // Whole chunks with all their inputs before `whole`.
  for (; at + 2 * kWidth - kLookBehind <= whole; at += kWidth) {
    const __m512i high = _mm512_loadu_si512(block + at + kWidth - kLookBehind);
    __m512i bytes = _mm512_permutex2var_epi8(low, _mm512_load_si512(order_for(phase)), high);
    if constexpr (kWithPad) bytes = _mm512_xor_si512(bytes, _mm512_loadu_si512(pad + at));
    _mm512_store_si512(block + at, bytes);
    low = high;
    phase = next_phase(phase);
  }
  for (; at < whole; at += kWidth) {
    const __m512i high = load_before(block, at + kWidth - kLookBehind, whole);
    store_chunk<kWithPad>(block, at, std::min(kWidth, whole - at), _mm512_load_si512(order_for(phase)), low, high, pad);
    low = high;
    phase = next_phase(phase);
  }
}

CLKBX_AVX512 void reverse_whole_segments_avx512(uint8_t* block, std::size_t n, int segment, const uint8_t* pad) {
  const auto length = static_cast<std::size_t>(segment);
  const std::size_t whole = n / length * length;
  if (whole == 0) return;
  if (pad == nullptr) {
    reverse_chunks<false>(block, whole, length, pad);
  } else {
    reverse_chunks<true>(block, whole, length, pad);
  }
}

}  // namespace

const BlockKernels kAvx512VbmiKernels = {xor_pad_avx512, xor_short_period_pad_avx512, reverse_whole_segments_avx512};

}  // namespace cipher_detail

#endif
