#pragma once
// Bytes to count and the counts a plain loop gives for them, for the tests of
// the counting engine.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "stats/byte_stats.h"

namespace countsamples {

// Counts with the total and byte sum that belong to them.
inline ByteCounts make_counts(const std::function<uint64_t(int)>& count_of) {
  ByteCounts counts;
  for (int v = 0; v < kByteValues; ++v) {
    const uint64_t n = count_of(v);
    counts.counts[static_cast<size_t>(v)] = n;
    counts.total += n;
    counts.byte_sum += n * static_cast<uint64_t>(v);
  }
  return counts;
}

inline std::vector<uint8_t> sample_bytes(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 2463534242u;
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Runs and skew as well as noise, so repeated values meet in the tables.
    b = static_cast<uint8_t>((x & 0x300) == 0 ? 'e' : x >> 24);
  }
  return bytes;
}

inline ByteCounts plain_count(std::span<const uint8_t> bytes) {
  ByteCounts counts;
  for (uint8_t b : bytes) {
    ++counts.counts[b];
    counts.byte_sum += b;
  }
  counts.total = bytes.size();
  return counts;
}

inline void expect_same(const ByteCounts& got, const ByteCounts& want) {
  EXPECT_EQ(got.counts, want.counts);
  EXPECT_EQ(got.total, want.total);
  EXPECT_EQ(got.byte_sum, want.byte_sum);
}

}  // namespace countsamples
