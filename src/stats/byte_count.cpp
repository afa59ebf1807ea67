// Counting the bytes: the hot loop of FileStat.
#include <algorithm>
#include <memory>

#include "platform/host/host_cpus.h"
#include "stats/byte_count_parts.h"
#include "stats/byte_stats.h"

namespace {

// Four tables, used in turn byte by byte: increments of the same value close
// together land in different tables, so they do not wait on each other. Four
// beat eight here on noise and on text alike (about a tenth less time): the
// extra tables cost more in cache traffic than the rarer collisions save. The
// row stride is padded off a multiple of the cache's bank layout.
constexpr int kTables = 4;
constexpr int kTableStride = kByteValues + 8;
// A piece small enough that no 32-bit counter can overflow within it.
constexpr std::size_t kPieceBytes = std::size_t{1} << 30;
// Below this a second thread would cost more to start than it saves.
constexpr uint64_t kTwoPartBytes = uint64_t{2} * byte_count::kReadChunk;
// Bytes taken per pass of the counting loop, a multiple of kTables.
constexpr std::size_t kStep = 16;

void count_piece(ByteCounts& counts, const uint8_t* bytes, std::size_t size) {
  alignas(64) uint32_t tables[kTables][kTableStride] = {};
  std::size_t i = 0;
  // Byte loads rather than shifts out of a word: fewer instructions per byte.
  for (; i + kStep <= size; i += kStep) {
#pragma GCC unroll 16
    for (std::size_t k = 0; k < kStep; ++k) ++tables[k % kTables][bytes[i + k]];
  }
  for (; i < size; ++i) ++tables[0][bytes[i]];

  // The byte sum comes from the counts, not from the loop above.
  for (int v = 0; v < kByteValues; ++v) {
    uint64_t count = 0;
    for (const auto& table : tables) count += table[v];
    counts.counts[static_cast<std::size_t>(v)] += count;
    counts.byte_sum += count * static_cast<uint64_t>(v);
  }
  counts.total += size;
}

}  // namespace

void count_bytes(ByteCounts& counts, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t size = std::min(bytes.size(), kPieceBytes);
    count_piece(counts, bytes.data(), size);
    bytes = bytes.subspan(size);
  }
}

bool count_file(const dos::File& file, ByteCounts& counts, const CountProgress& progress) {
  // Two parts only when a second processor is there to count one: on a single
  // one the threads would take turns and only add their switching.
  const int64_t position = dos::seek_file64(file.handle(), 0, 1);
  const int64_t length = file.length64();
  const bool big = position >= 0 && length - position >= static_cast<int64_t>(kTwoPartBytes);
  const byte_count::Plan plan{.two_parts = big && host::usable_cpus() >= 2};
  return byte_count::count_file_planned(file, counts, progress, plan);
}
