// Counting a file on one thread or in two parts at once: the same counts for
// every size around the read chunk, short reads that are not the end, and a
// read error or an early end that keeps exactly the bytes before it, whichever
// thread meets it and whichever finishes first.
#include "stats/byte_count_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos_files.h"
#include "stats/count_samples.h"
#include "support/temp_dir.h"

namespace {

using byte_count::kReadChunk;
using byte_count::Plan;
using countsamples::expect_same;
using countsamples::plain_count;
using countsamples::sample_bytes;

constexpr Plan kOnePart{.two_parts = false};
constexpr Plan kTwoParts{.two_parts = true};

// The progress calls of one count: where they ran and what they said.
struct ProgressLog {
  std::vector<uint64_t> totals;
  bool all_on_caller = true;
  CountProgress callback() {
    return [this, caller = std::this_thread::get_id()](uint64_t total) {
      totals.push_back(total);
      all_on_caller = all_on_caller && std::this_thread::get_id() == caller;
    };
  }
};

TEST(CountFilePlanned, BothPlansCountEverySizeAroundTheChunkExactly) {
  testsupport::TempDir dir;
  const std::vector<uint8_t> bytes = sample_bytes(std::size_t{3} * kReadChunk + 5);
  const std::size_t sizes[] = {0, 1, kReadChunk - 1, kReadChunk, kReadChunk + 1, bytes.size()};
  for (const Plan& plan : {kOnePart, kTwoParts}) {
    for (const std::size_t size : sizes) {
      for (const std::size_t position : {std::size_t{0}, std::size_t{3}}) {
        if (position > size) continue;
        SCOPED_TRACE(::testing::Message()
                     << "two parts " << plan.two_parts << ", size " << size << " from " << position);
        const auto path = dir.write("F", std::string(bytes.begin(), bytes.begin() + static_cast<long>(size)));
        const dos::File file = dos::File::open(path.c_str(), dos::Access::read);
        ASSERT_TRUE(file);
        ASSERT_EQ(dos::seek_file64(file.handle(), static_cast<int64_t>(position), 0), static_cast<int64_t>(position));
        ByteCounts counts;
        counts.total = 7;  // counts already there are added to
        ProgressLog log;
        EXPECT_TRUE(byte_count::count_file_planned(file, counts, log.callback(), plan));
        ByteCounts want = plain_count(std::span(bytes).subspan(position, size - position));
        want.total += 7;
        expect_same(counts, want);
        EXPECT_EQ(dos::seek_file64(file.handle(), 0, 1), static_cast<int64_t>(size)) << "left at the end";
        EXPECT_TRUE(log.all_on_caller);
        EXPECT_TRUE(std::is_sorted(log.totals.begin(), log.totals.end()));
        EXPECT_EQ(log.totals.empty() ? 7 : log.totals.back(), want.total) << "the last call tells the whole";
      }
    }
  }
}

// A file in memory, read as a faulty disk or a changing file would give it.
struct Source {
  std::vector<uint8_t> bytes;
  uint64_t fail_at = kNever;                             // reads stop short of it, and fail from it on
  uint64_t end_at = kNever;                              // a read from here on gives 0
  uint32_t most = std::numeric_limits<uint32_t>::max();  // the most one read gives
  uint64_t slow_from = 0, slow_to = 0;                   // reads starting in here wait first
  // Where reads fail or give 0 again: past them, bytes are there as a file
  // cut short and written on meanwhile would have them.
  uint64_t fail_to = kNever, end_to = kNever;

  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

  byte_count::ReadAt reader() const {
    return [this](uint64_t offset, uint8_t* buffer, uint32_t count) -> int32_t {
      if (offset >= slow_from && offset < slow_to) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (offset >= fail_at && offset < fail_to) return -1;
      if (offset >= end_at && offset < end_to) return 0;
      uint64_t stop = bytes.size();
      for (const uint64_t limit : {fail_at, end_at})
        if (offset < limit) stop = std::min(stop, limit);
      if (offset >= stop) return 0;
      const auto got = static_cast<uint32_t>(std::min<uint64_t>({count, most, stop - offset}));
      std::memcpy(buffer, bytes.data() + offset, got);
      return static_cast<int32_t>(got);
    };
  }
};

constexpr uint32_t kSmallChunk = 4096;
constexpr std::size_t kSourceSize = 16 * kSmallChunk + 123;
constexpr uint64_t kFrontEnd = 8 * kSmallChunk;  // the half, rounded down to a page

TEST(CountSource, ShortReadsAreFollowedByMoreReads) {
  Source source{.bytes = sample_bytes(kSourceSize), .most = 1000};
  for (const bool two_parts : {false, true}) {
    SCOPED_TRACE(two_parts);
    ByteCounts counts;
    const auto outcome = byte_count::count_source(source.reader(), 0, kSourceSize, counts, {},
                                                  Plan{.two_parts = two_parts, .chunk_bytes = kSmallChunk});
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.counted, kSourceSize);
    expect_same(counts, plain_count(source.bytes));
  }
}

TEST(CountSource, AFailedReadOrAnEarlyEndKeepsExactlyTheBytesBeforeIt) {
  enum class Slow { none, front, back };
  const struct {
    const char* what;
    uint64_t fail_at, end_at;
    Slow slow;
    uint64_t kept;
    bool ok;
    uint64_t fail_to = Source::kNever, end_to = Source::kNever;
  } cases[] = {
      {"first read fails", 0, kSourceSize, Slow::none, 0, false},
      {"front fails, back slow", 5000, kSourceSize, Slow::back, 5000, false},
      {"front fails, front slow", 5000, kSourceSize, Slow::front, 5000, false},
      {"back's first read fails", kFrontEnd, kSourceSize, Slow::front, kFrontEnd, false},
      {"back fails, front slow", 40000, kSourceSize, Slow::front, 40000, false},
      {"back fails, back slow", 40000, kSourceSize, Slow::back, 40000, false},
      {"file ends in the front", kSourceSize, 20000, Slow::back, 20000, true},
      // The back takes its blocks from the end: one below a block it has
      // counted lets that block go.
      {"back fails below its first block", 20000, kSourceSize, Slow::front, 20000, false, 20001},
      {"file ends below the back's first block", kSourceSize, 20000, Slow::front, 20000, true, kSourceSize, kFrontEnd},
  };
  for (const auto& c : cases) {
    for (const bool two_parts : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.what << ", two parts " << two_parts);
      Source source{.bytes = sample_bytes(kSourceSize),
                    .fail_at = c.fail_at,
                    .end_at = c.end_at,
                    .fail_to = c.fail_to,
                    .end_to = c.end_to};
      if (c.slow == Slow::front) source.slow_to = kFrontEnd;
      if (c.slow == Slow::back) source.slow_from = kFrontEnd, source.slow_to = kSourceSize;
      ByteCounts counts;
      ProgressLog log;
      const auto outcome = byte_count::count_source(source.reader(), 0, kSourceSize, counts, log.callback(),
                                                    Plan{.two_parts = two_parts, .chunk_bytes = kSmallChunk});
      EXPECT_EQ(outcome.ok, c.ok);
      EXPECT_EQ(outcome.counted, c.kept);
      expect_same(counts, plain_count(std::span(source.bytes).first(c.kept)));
      EXPECT_TRUE(log.all_on_caller);
      if (!log.totals.empty()) {
        EXPECT_EQ(log.totals.back(), c.kept) << "the last call tells what was kept";
      }
    }
  }
}

}  // namespace
