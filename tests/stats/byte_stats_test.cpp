// The statistics engine: exact figures from synthetic counts far beyond any
// test file, and counting that agrees with a plain loop for every length and
// through files of several read chunks.
#include "stats/byte_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "stats/count_samples.h"
#include "support/temp_dir.h"

namespace {

using countsamples::expect_same;
using countsamples::make_counts;
using countsamples::plain_count;
using countsamples::sample_bytes;

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

// Each case builds its counts with make_counts, so total and byte sum agree with them. In the
// first case only the count 1000 at value 65 is set. The range is 1000 - 0 + 1 = 1001. Both middle
// counts of the 256 are 0, so the median is 0. The std dev is the root of ((1000 - 65)^2 +
// 255·65^2) / 256 = root 7623, about 87.
TEST(ByteFigures, ExactFiguresOfTheDefinitions) {
  const struct {
    const char* what;
    ByteCounts counts;
    ByteFigures expected;  // mean, mode, max, min, range, median, half, std dev, table scale
  } cases[] = {
      {"1000 bytes of 65",
       make_counts([](int v) { return v == 65 ? 1000u : 0u; }),
       {65, 65, 1000, 0, 1001, 0, false, 87, 1}},
      {"a max count of 1001 and a tie for the mode won by the lower value",
       make_counts([](int v) { return v == 200 || v == 100 ? 1001u : 0u; }),
       {150, 100, 1001, 0, 1002, 0, false, 167, 10}},
      // 128 values once: the middle counts are 0 and 1.
      {"an odd sum of the middle counts",
       make_counts([](int v) { return v < 128 ? 1u : 0u; }),
       {63, 0, 1, 0, 2, 0, true, 62, 1}},
      // 80001 would wrap in 16 bits.
      {"middle counts past 16 bits",
       make_counts([](int v) { return 40000u + static_cast<unsigned>(v % 2); }),
       {127, 1, 40001, 40000, 2, 40000, true, 39873, 100}},
      // Every deviation is 2^40 - 127 exactly.
      {"every count 2^40",
       make_counts([](int) { return uint64_t{1} << 40; }),
       {127, 0, uint64_t{1} << 40, uint64_t{1} << 40, 1, uint64_t{1} << 40, false, (uint64_t{1} << 40) - 127,
        10'000'000'000}},
      // sqrt((2^63 - 1)^2 / 256) = 2^59 - 1/16: a double rounds it up to 2^59.
      {"one count of 2^63 - 1",
       make_counts([](int v) { return v == 0 ? (uint64_t{1} << 63) - 1 : 0; }),
       {0, 0, (uint64_t{1} << 63) - 1, 0, uint64_t{1} << 63, 0, false, (uint64_t{1} << 59) - 1,
        10'000'000'000'000'000}},
      {"no bytes: every figure 0", ByteCounts{}, {0, 0, 0, 0, 0, 0, false, 0, 1}},
  };
  // Second case: the mean is (100 + 200) / 2 = 150, and a max of 1001 is past 1000, so the scale
  // is 10. The std dev is the root of (2·851^2 + 254·150^2) / 256 = root 27982, about 167.
  for (const auto& c : cases) {
    // All cases share one loop, so the trace names the failing case.
    SCOPED_TRACE(c.what);
    const ByteFigures f = byte_figures(c.counts);
    EXPECT_EQ(f.mean, c.expected.mean);
    EXPECT_EQ(f.mode, c.expected.mode);
    EXPECT_EQ(f.max_count, c.expected.max_count);
    EXPECT_EQ(f.min_count, c.expected.min_count);
    EXPECT_EQ(f.range, c.expected.range);
    EXPECT_EQ(f.median, c.expected.median);
    EXPECT_EQ(f.median_half, c.expected.median_half);
    EXPECT_EQ(f.std_dev, c.expected.std_dev);
    EXPECT_EQ(f.table_scale, c.expected.table_scale);
  }
}

// The scale is the smallest power of ten with max_count at most 1000·scale. So 1001 needs 10 and
// 10^9 needs 10^6. 2^64 - 1, about 1.8·10^19, needs 10^17 because 1000·10^16 falls short.
TEST(ByteFigures, TableScaleGrowsByTenAboveEachThousandfold) {
  const struct {
    uint64_t max_count;
    uint64_t scale;
  } cases[] = {{1, 1},
               {1000, 1},
               {1001, 10},
               {10000, 10},
               {10001, 100},
               {100000, 100},
               {100001, 1000},
               {1'000'000'000, 1'000'000},
               {kMax64, 100'000'000'000'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max_count);
    ByteCounts counts;
    // A single count at value 7, with a matching total, is enough to set max_count.
    counts.counts[7] = c.max_count;
    counts.total = c.max_count;
    counts.byte_sum = 0;  // only the scale is looked at
    const ByteFigures f = byte_figures(counts);
    EXPECT_EQ(f.table_scale, c.scale);
    // Whatever the scale, a scaled count stays within four digits.
    EXPECT_LE(c.max_count / f.table_scale, 9999u);
  }
}

// The longest bar is 49 while the largest sum has at most eight digits, then one less per extra
// digit: 48 for nine and 37 for twenty. Either way the line reaches column 77, for example 16 + 9
// + 3 + 1 + 48.
TEST(HistogramBlocks, SumsAndScaleKeepEveryLineInsideTheWindow) {
  const struct {
    uint64_t largest;  // the count of byte value 35 (block 2); every other count 1
    uint64_t scale;
    int longest_bar;
  } cases[] = {
      {49 - 15, 1, 49},  // block sum 49
      {50 - 15, 2, 49},  // block sum 50
      {1000 - 15, 21, 49},
      {99'999'999 - 15, 2'000'000, 49},  // eight digits: still 49
      {100'000'000 - 15, 100'000'000 / 49 + 1, 48},
      {kMax64 - 15, kMax64 / 38 + 1, 37},  // twenty digits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.largest);
    // Value 35 lies in block 2 (32 to 47). Its fifteen neighbours count 1 each, which adds 15 to
    // that block's sum.
    const ByteCounts counts = make_counts([&](int v) { return v == 35 ? c.largest : 1u; });
    const HistogramBlocks blocks = histogram_blocks(counts);
    // Block 0 holds sixteen values of count 1.
    EXPECT_EQ(blocks.sums[0], 16u);
    EXPECT_EQ(blocks.sums[2], c.largest + 15);
    EXPECT_EQ(blocks.largest, c.largest + 15);
    EXPECT_EQ(blocks.scale, c.scale);
    EXPECT_EQ(blocks.longest_bar, c.longest_bar);
    // The bar is the block sum divided by the scale and rounded down.
    const uint64_t bar = blocks.largest / blocks.scale;
    EXPECT_LE(bar, static_cast<uint64_t>(c.longest_bar));
    // "   nnn to nnn = " and the sum, three blanks, the mark and the bar: short of column 78.
    const size_t line = 16 + std::max<size_t>(5, std::to_string(blocks.largest).size()) + 3 + 1 + bar;
    EXPECT_LE(line, 77u);
  }
}

// Each prefix of 0 to 200 bytes is counted in two calls split at size/3, e.g. size 7 as 2 bytes
// then 5. The results must equal one plain loop, so counts accumulate across calls, and the empty
// first span at sizes 0 to 2 adds nothing.
TEST(CountBytes, AgreesWithAPlainLoopForEveryLengthAndAcrossCalls) {
  const std::vector<uint8_t> bytes = sample_bytes(200);
  for (size_t size = 0; size <= bytes.size(); ++size) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
    ByteCounts counts;
    count_bytes(counts, std::span(part).first(size / 3));
    count_bytes(counts, std::span(part).subspan(size / 3));
    expect_same(counts, plain_count(part));
  }
}

TEST(CountFile, CountsWholeFilesOfSeveralChunks) {
  testsupport::TempDir dir;
  // The sizes are an empty file, 16384·128 = 2 MiB, 3 MiB, and 3 MiB plus 5 bytes, so one file
  // ends off any round size.
  for (size_t size : {size_t{0}, size_t{16384} * 128, size_t{3} << 20, (size_t{3} << 20) + 5}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> bytes = sample_bytes(size);
    // Each file is named after its size, so every case reads its own file.
    const auto path = dir.write("F" + std::to_string(size), std::string(bytes.begin(), bytes.end()));
    const dos::File file = dos::File::open(path.c_str(), dos::Access::read);
    // The test stops here when the open fails, before anything is counted.
    ASSERT_TRUE(file);
    ByteCounts counts;
    EXPECT_TRUE(count_file(file, counts));
    expect_same(counts, plain_count(bytes));
  }
}

// A File that was never opened makes count_file report failure and leaves the fresh counts at
// zero.
TEST(CountFile, AReadErrorEndsTheCounting) {
  ByteCounts counts;
  EXPECT_FALSE(count_file(dos::File{}, counts));
  EXPECT_EQ(counts.total, 0u);
}

}  // namespace
