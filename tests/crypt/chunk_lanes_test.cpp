// The two-lane chunk loop: the destination holds exactly what a run in turn
// writes whatever the read sizes and however the lanes interleave; nothing
// past the source's end or after a failure is written; the caller's thread
// is told of the chunks in order.
#include "crypt/chunk_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kChunk = 4096;

std::vector<uint8_t> pattern(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A source in memory read at offsets `piece` bytes per call at most; a read
// that reaches `fail_at` fails. `grow_after_end`: once a read came back
// short, the source gets longer, as a file written to while it is read.
// `held_offset`: the read at that offset waits (a second at most) until the
// read at `releasing_offset` has returned, to force one order of the lanes.
struct MemorySource {
  explicit MemorySource(std::vector<uint8_t> b, std::size_t p = kChunk) : bytes(std::move(b)), piece(p) {}

  std::vector<uint8_t> bytes;
  std::size_t piece;
  std::size_t fail_at = SIZE_MAX;
  bool grow_after_end = false;
  uint64_t held_offset = UINT64_MAX;
  uint64_t releasing_offset = UINT64_MAX;
  bool released = false;
  std::mutex lock;
  std::condition_variable released_changed;

  int64_t read(uint64_t offset, uint8_t* buffer, std::size_t capacity, int& error) {
    std::unique_lock hold(lock);
    if (offset == held_offset) released_changed.wait_for(hold, std::chrono::seconds(1), [&] { return released; });
    std::size_t count = 0;
    while (count < capacity && offset + count < bytes.size()) {
      if (offset + count + std::min(piece, capacity - count) > fail_at) {
        error = EIO;
        return -1;
      }
      const std::size_t n = std::min({piece, capacity - count, bytes.size() - offset - count});
      std::memcpy(buffer + count, bytes.data() + offset + count, n);
      count += n;
    }
    if (count < capacity && grow_after_end) bytes.resize(bytes.size() + 3 * kChunk, 0xEE);
    if (offset == releasing_offset) {
      released = true;
      released_changed.notify_all();
    }
    return static_cast<int64_t>(count);
  }
};

struct LanesRun {
  LanesResult result;
  std::vector<uint8_t> written;  // the destination, holes as zeros
  std::size_t written_end = 0;   // one past the last byte written
  std::vector<std::size_t> told;
  int lasts_told = 0;
  bool told_off_caller_thread = false;
};

// Writes fail from `write_fails_at` on (the chunk holding it), with ENOSPC.
LanesRun run(MemorySource& source, std::size_t write_fails_at = SIZE_MAX) {
  LanesRun r{};
  std::mutex lock;
  const auto caller = std::this_thread::get_id();
  r.result = run_chunk_lanes([&](uint64_t offset, uint8_t* buffer, std::size_t capacity,
                                 int& error) { return source.read(offset, buffer, capacity, error); },
                             [](uint8_t* bytes, std::size_t count, bool) {
                               for (std::size_t i = 0; i < count; ++i) bytes[i] ^= 0x5A;
                             },
                             [&](uint64_t offset, const uint8_t* bytes, std::size_t count, int& error) {
                               if (offset + count > write_fails_at) {
                                 error = ENOSPC;
                                 return false;
                               }
                               const std::lock_guard hold(lock);
                               const std::size_t end = static_cast<std::size_t>(offset) + count;
                               if (r.written.size() < end) r.written.resize(end);
                               if (count > 0) std::memcpy(r.written.data() + offset, bytes, count);
                               r.written_end = std::max(r.written_end, end);
                               return true;
                             },
                             [&](std::size_t count, bool last) {
                               if (std::this_thread::get_id() != caller) r.told_off_caller_thread = true;
                               r.told.push_back(count);
                               if (last) ++r.lasts_told;
                             },
                             kChunk);
  return r;
}

std::vector<uint8_t> transformed(std::vector<uint8_t> bytes) {
  for (auto& b : bytes) b ^= 0x5A;
  return bytes;
}

TEST(ChunkLanes, TheDestinationHoldsExactlyWhatARunInTurnWrites) {
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1, 10 * kChunk, 37 * kChunk + 3}) {
    for (const std::size_t piece : {std::size_t{1000}, kChunk}) {
      SCOPED_TRACE("size " + std::to_string(size) + " piece " + std::to_string(piece));
      MemorySource source{pattern(size), piece};
      const LanesRun r = run(source);
      EXPECT_EQ(r.result.end, LanesEnd::done);
      EXPECT_EQ(r.result.bytes, size);
      EXPECT_TRUE(r.written == transformed(pattern(size)));
      // Every chunk told once, in order, on the caller's thread; the last one
      // is the short one (0 bytes for a size that is a multiple of a chunk).
      std::vector<std::size_t> expected(size / kChunk, kChunk);
      expected.push_back(size % kChunk);
      EXPECT_EQ(r.told, expected);
      EXPECT_EQ(r.lasts_told, 1);
      EXPECT_FALSE(r.told_off_caller_thread);
    }
  }
}

TEST(ChunkLanes, NothingPastTheFirstShortChunkIsWritten) {
  // The source grows once a read found its end. The end is the first chunk
  // by place that came back short: a chunk past it, read after the source
  // grew, never reaches the destination; a chunk before it that was read
  // after the growth is the source's, and is written whole. Either way the
  // destination is a prefix of the source as read, and the result says how
  // long.
  constexpr std::size_t kSize = 9 * kChunk + 100;
  struct Case {
    const char* name;
    uint64_t held, releasing;  // chunk offsets: the first read waits for the second
    std::size_t end;           // 0: either end a free order may give
  };
  const Case cases[] = {
      {"free order", UINT64_MAX, UINT64_MAX, 0},
      {"the short chunk read first", 10 * kChunk, 9 * kChunk, kSize},
      {"the empty chunk after it read first", 9 * kChunk, 10 * kChunk, 10 * kChunk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int repeat = 0; repeat < 20; ++repeat) {
      MemorySource source{pattern(kSize)};
      source.grow_after_end = true;
      source.held_offset = c.held;
      source.releasing_offset = c.releasing;
      const LanesRun r = run(source);
      ASSERT_EQ(r.result.end, LanesEnd::done);
      if (c.end != 0)
        EXPECT_EQ(r.written_end, c.end);
      else
        EXPECT_TRUE(r.written_end == kSize || r.written_end == 10 * kChunk) << r.written_end;
      EXPECT_EQ(r.result.bytes, r.written_end);
      const std::vector<uint8_t> prefix(source.bytes.begin(),
                                        source.bytes.begin() + static_cast<std::ptrdiff_t>(r.written_end));
      EXPECT_TRUE(r.written == transformed(prefix));
      EXPECT_EQ(r.lasts_told, 1);
    }
  }
}

TEST(ChunkLanes, AFailureEndsTheRunAtTheChunkNearestTheStart) {
  struct Case {
    const char* name;
    std::size_t read_fails_at, write_fails_at;
    LanesEnd end;
    int error;
    std::size_t chunks_told;  // up to a chunk not read, with one not written
  };
  const Case cases[] = {
      {"read", 5 * kChunk + 10, SIZE_MAX, LanesEnd::read_failed, EIO, 5},
      {"write", SIZE_MAX, 3 * kChunk + 1, LanesEnd::write_failed, ENOSPC, 4},
      {"read before write", 2 * kChunk + 1, 6 * kChunk, LanesEnd::read_failed, EIO, 2},
  };
  for (const Case& c : cases) {
    for (int repeat = 0; repeat < 10; ++repeat) {
      SCOPED_TRACE(c.name);
      MemorySource source{pattern(40 * kChunk)};
      source.fail_at = c.read_fails_at;
      const LanesRun r = run(source, c.write_fails_at);
      EXPECT_EQ(r.result.end, c.end);
      EXPECT_EQ(r.result.error, c.error);
      EXPECT_EQ(r.told.size(), c.chunks_told);
      // Every chunk before the failing one, and nothing from it on.
      const std::size_t failing = std::min(c.read_fails_at, c.write_fails_at) / kChunk;
      EXPECT_EQ(r.written_end, failing * kChunk);
      EXPECT_TRUE(r.written == transformed(pattern(failing * kChunk)));
    }
  }
}

TEST(ChunkLanes, AnExceptionOnTheCallersThreadLetsTheSecondLaneGo) {
  MemorySource source{pattern(200 * kChunk)};
  std::atomic<int> told = 0;
  EXPECT_THROW(run_chunk_lanes([&](uint64_t offset, uint8_t* b, std::size_t c,
                                   int& e) { return source.read(offset, b, c, e); },
                               [](uint8_t*, std::size_t, bool) {},
                               [](uint64_t, const uint8_t*, std::size_t, int&) { return true; },
                               [&](std::size_t, bool) {
                                 if (++told == 4) throw std::runtime_error("stop");
                               },
                               kChunk),
               std::runtime_error);
}

}  // namespace
