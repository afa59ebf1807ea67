// The overlapped chunk loop: every chunk transformed on the caller's thread
// and written in file order whatever the read sizes; a read error, a write
// failure or a throwing transformation ends it with both workers joined.
#include "crypt/chunk_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kChunk = 4096;

// A source in memory that hands out `piece` bytes per call at most (a pipe's
// short reads), and fails once `fail_at` bytes have been handed out.
struct MemorySource {
  std::vector<uint8_t> bytes;
  std::size_t piece = kChunk;
  std::size_t fail_at = SIZE_MAX;
  std::size_t at = 0;

  int64_t fill(uint8_t* buffer, std::size_t capacity) {
    std::size_t count = 0;
    while (count < capacity && at < bytes.size()) {
      if (at >= fail_at) return -1;
      const std::size_t n = std::min({piece, capacity - count, bytes.size() - at, fail_at - at});
      std::memcpy(buffer + count, bytes.data() + at, n);
      at += n;
      count += n;
    }
    return static_cast<int64_t>(count);
  }
};

std::vector<uint8_t> pattern(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

struct PipelineRun {
  PipelineEnd end;
  std::vector<uint8_t> written;
  bool transformed_off_caller_thread = false;
};

PipelineRun run(MemorySource& source, std::size_t write_limit = SIZE_MAX) {
  PipelineRun r{};
  const auto caller = std::this_thread::get_id();
  r.end = run_chunk_pipeline([&](uint8_t* buffer, std::size_t capacity) { return source.fill(buffer, capacity); },
                             [&](uint8_t* bytes, std::size_t count) {
                               if (std::this_thread::get_id() != caller) r.transformed_off_caller_thread = true;
                               for (std::size_t i = 0; i < count; ++i) bytes[i] ^= 0x5A;
                             },
                             [&](const uint8_t* bytes, std::size_t count) {
                               if (r.written.size() + count > write_limit) return false;
                               r.written.insert(r.written.end(), bytes, bytes + count);
                               return true;
                             },
                             kChunk);
  return r;
}

TEST(ChunkPipeline, EveryByteTransformedOnTheCallersThreadAndWrittenInOrder) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1, 10 * kChunk + 3}) {
    for (const std::size_t piece : {std::size_t{1000}, kChunk}) {
      SCOPED_TRACE("size " + std::to_string(size) + " piece " + std::to_string(piece));
      MemorySource source{pattern(size), piece};
      const PipelineRun r = run(source);
      EXPECT_EQ(r.end, PipelineEnd::done);
      std::vector<uint8_t> expected = pattern(size);
      for (auto& b : expected) b ^= 0x5A;
      EXPECT_TRUE(r.written == expected);
      EXPECT_FALSE(r.transformed_off_caller_thread);
    }
  }
}

TEST(ChunkPipeline, ReadErrorAndWriteFailureEndTheRun) {
  MemorySource failing_read{pattern(20 * kChunk)};
  failing_read.fail_at = 5 * kChunk + 10;
  const PipelineRun read = run(failing_read);
  EXPECT_EQ(read.end, PipelineEnd::read_failed);
  EXPECT_LE(read.written.size(), 5 * kChunk);  // nothing of the chunk that failed

  MemorySource source{pattern(20 * kChunk)};
  const PipelineRun write = run(source, 3 * kChunk + 1);
  EXPECT_EQ(write.end, PipelineEnd::write_failed);
  EXPECT_EQ(write.written.size(), 3 * kChunk);
  EXPECT_LT(source.at, 20 * kChunk);  // reading stopped short of the end
}

TEST(ChunkPipeline, ThrowingTransformationJoinsTheWorkers) {
  MemorySource source{pattern(50 * kChunk)};
  int chunks = 0;
  EXPECT_THROW(run_chunk_pipeline([&](uint8_t* b, std::size_t c) { return source.fill(b, c); },
                                  [&](uint8_t*, std::size_t) {
                                    if (++chunks == 4) throw std::runtime_error("stop");
                                  },
                                  [](const uint8_t*, std::size_t) { return true; }, kChunk),
               std::runtime_error);
}

}  // namespace
