// The figures of FileStat, computed from the 256 counts in exact integer
// arithmetic.
#include <algorithm>

#include "stats/byte_stats.h"

namespace {

// 128 bits hold any square of a 64-bit count exactly.
__extension__ typedef unsigned __int128 u128;

// floor(sqrt(n)), digit by digit: exact where a double would round.
uint64_t isqrt(u128 n) {
  u128 root = 0;
  u128 bit = u128{1} << 126;
  while (bit > n) bit >>= 2;
  while (bit != 0) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<uint64_t>(root);
}

// floor(sqrt(sum of (count - mean)^2 / 256)). Each square is split into its
// 256ths and remainder, so the sum cannot overflow even for counts near 2^64;
// and floor(sqrt(x)) = floor(sqrt(floor(x))), so dividing in integers first
// changes nothing.
uint64_t std_dev(const ByteCounts& counts, uint64_t mean) {
  u128 quotient = 0;
  uint64_t remainder = 0;
  for (uint64_t count : counts.counts) {
    const uint64_t d = count >= mean ? count - mean : mean - count;
    const u128 square = u128{d} * d;
    quotient += square / kByteValues;
    remainder += static_cast<uint64_t>(square % kByteValues);
  }
  return isqrt(quotient + remainder / kByteValues);
}

int decimal_digits(uint64_t n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace

ByteFigures byte_figures(const ByteCounts& counts) {
  ByteFigures figures;
  if (counts.total == 0) return figures;  // every figure 0, nothing divided by 0

  figures.mean = counts.byte_sum / counts.total;
  // max_element finds the first of equal largest counts: the lowest value.
  const auto mode = std::max_element(counts.counts.begin(), counts.counts.end());
  figures.mode = static_cast<uint8_t>(mode - counts.counts.begin());
  figures.max_count = *mode;
  figures.min_count = *std::min_element(counts.counts.begin(), counts.counts.end());
  figures.range = figures.max_count - figures.min_count + 1;

  auto sorted = counts.counts;
  std::sort(sorted.begin(), sorted.end());
  const u128 middle_sum = u128{sorted[127]} + sorted[128];
  figures.median = static_cast<uint64_t>(middle_sum / 2);
  figures.median_half = (middle_sum & 1) != 0;

  figures.std_dev = std_dev(counts, figures.mean);

  // One more factor of ten for each factor of ten above 1000, so no count
  // shown needs more than four digits: max > 1000 * scale, without overflow.
  while ((figures.max_count - 1) / 1000 >= figures.table_scale) figures.table_scale *= 10;
  return figures;
}

HistogramBlocks histogram_blocks(const ByteCounts& counts) {
  HistogramBlocks blocks;
  for (int v = 0; v < kByteValues; ++v)
    blocks.sums[static_cast<std::size_t>(v / kValuesPerBlock)] += counts.counts[static_cast<std::size_t>(v)];
  blocks.largest = *std::max_element(blocks.sums.begin(), blocks.sums.end());
  // A histogram line is 20 characters, the sum (five digits or more) and the
  // bar; up to eight digits a bar of 49 keeps it within 77 columns, short of
  // the interior's edge where the window would wrap it.
  blocks.longest_bar = 49 - std::max(0, decimal_digits(blocks.largest) - 8);
  blocks.scale = blocks.largest / static_cast<uint64_t>(blocks.longest_bar + 1) + 1;
  return blocks;
}
