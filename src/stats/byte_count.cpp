// Counting the bytes: the hot loop of FileStat.
#include <algorithm>
#include <cstring>
#include <memory>

#include "stats/byte_stats.h"

namespace {

// Eight tables, one per byte of a 64-bit word: increments of the same value
// close together land in different tables, so they do not wait on each
// other. The row stride is padded off a multiple of the cache's bank layout.
constexpr int kTables = 8;
constexpr int kTableStride = kByteValues + 8;
// A piece small enough that no 32-bit counter can overflow within it.
constexpr std::size_t kPieceBytes = std::size_t{1} << 30;
// Reads large enough that the system call's cost vanishes next to the counting.
constexpr uint32_t kReadChunk = uint32_t{1} << 20;

uint64_t load_word(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void count_piece(ByteCounts& counts, const uint8_t* bytes, std::size_t size) {
  alignas(64) uint32_t tables[kTables][kTableStride] = {};
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const uint64_t a = load_word(bytes + i);
    const uint64_t b = load_word(bytes + i + 8);
    ++tables[0][a & 0xFF];
    ++tables[1][a >> 8 & 0xFF];
    ++tables[2][a >> 16 & 0xFF];
    ++tables[3][a >> 24 & 0xFF];
    ++tables[4][a >> 32 & 0xFF];
    ++tables[5][a >> 40 & 0xFF];
    ++tables[6][a >> 48 & 0xFF];
    ++tables[7][a >> 56];
    ++tables[0][b & 0xFF];
    ++tables[1][b >> 8 & 0xFF];
    ++tables[2][b >> 16 & 0xFF];
    ++tables[3][b >> 24 & 0xFF];
    ++tables[4][b >> 32 & 0xFF];
    ++tables[5][b >> 40 & 0xFF];
    ++tables[6][b >> 48 & 0xFF];
    ++tables[7][b >> 56];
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

bool count_file(const dos::File& file, ByteCounts& counts) {
  // One buffer for the whole file: memory stays the same whatever its size.
  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kReadChunk);
  for (;;) {
    const int32_t got = dos::read_file(file.handle(), buffer.get(), kReadChunk);
    if (got < 0) return false;
    if (got == 0) return true;
    count_bytes(counts, std::span<const uint8_t>(buffer.get(), static_cast<std::size_t>(got)));
  }
}
