// Every counting kernel the processor supports counts exactly as a plain loop:
// at every start and length around the vector blocks, for each byte value
// alone (which bit lands in which plane), and for a count of one value past
// 16 bits, where a narrow counter would wrap. (A count past 32 bits in one call
// takes 4 GiB of input, minutes under the sanitizers: the portable loop keeps
// 32-bit tables for 1 GiB pieces at most, the vector one 64-bit sums.)
#include "stats/byte_count_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "stats/byte_stats.h"
#include "stats/count_samples.h"

namespace {

using byte_count::CountKernel;
using countsamples::expect_same;
using countsamples::plain_count;
using countsamples::sample_bytes;

constexpr CountKernel kKernels[] = {CountKernel::portable, CountKernel::avx512};

// Runs `check` once with each supported kernel in use, and puts the chosen one back.
template <typename Check>
void with_each_kernel(Check check) {
  const CountKernel chosen = byte_count::active_count_kernel();
  for (const CountKernel kernel : kKernels) {
    if (!byte_count::use_count_kernel(kernel)) continue;
    SCOPED_TRACE(static_cast<int>(kernel));
    check();
  }
  byte_count::use_count_kernel(chosen);
}

TEST(CountKernels, ThePortableOneIsAlwaysThere) {
  EXPECT_TRUE(byte_count::count_kernel_supported(CountKernel::portable));
  EXPECT_TRUE(byte_count::count_kernel_supported(byte_count::active_count_kernel()));
}

TEST(CountKernels, AgreeWithAPlainLoopAtEveryStartAndAroundEveryBlockEdge) {
  // 16 blocks of 512 bytes make one pass of the vector kernel.
  const std::vector<uint8_t> bytes = sample_bytes(3 * 16 * 512 + 200);
  const std::size_t lengths[] = {0,
                                 1,
                                 63,
                                 64,
                                 511,
                                 512,
                                 513,
                                 1023,
                                 1536,
                                 16 * 512 - 1,
                                 16 * 512,
                                 16 * 512 + 511,
                                 2 * 16 * 512 + 1,
                                 3 * 16 * 512 + 100};
  with_each_kernel([&] {
    for (std::size_t start = 0; start < 8; ++start) {
      for (const std::size_t length : lengths) {
        SCOPED_TRACE(testing::Message() << "start " << start << ", length " << length);
        const auto part = std::span(bytes).subspan(start, length);
        ByteCounts counts;
        count_bytes(counts, part);
        expect_same(counts, plain_count(part));
      }
    }
  });
}

TEST(CountKernels, CountEachByteValueAlone) {
  with_each_kernel([] {
    for (int value = 0; value < kByteValues; ++value) {
      SCOPED_TRACE(value);
      const std::vector<uint8_t> bytes(2 * 512 + 3, static_cast<uint8_t>(value));
      ByteCounts counts;
      count_bytes(counts, bytes);
      expect_same(counts, plain_count(bytes));
    }
  });
}

TEST(CountKernels, OneValuePast16Bits) {
  std::vector<uint8_t> bytes((std::size_t{1} << 17) + 5, 0xFF);
  bytes[1000] = 0;
  with_each_kernel([&] {
    ByteCounts counts;
    count_bytes(counts, bytes);
    expect_same(counts, plain_count(bytes));
  });
}

}  // namespace
