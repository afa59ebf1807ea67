// The portable counting loop and the choice between instruction sets.
#include "stats/byte_count_kernels.h"

#include <algorithm>
#include <atomic>

#include "platform/host/host_cpus.h"

namespace byte_count {
namespace {

// Four tables, used in turn byte by byte: increments of the same value close
// together land in different tables, so they do not wait on each other. Four
// beat eight here on noise and on text alike: the extra tables cost more in
// cache traffic than the rarer collisions save. The row stride is padded off
// a multiple of the cache's bank layout.
constexpr int kTables = 4;
constexpr int kTableStride = kByteValues + 8;
// A piece small enough that no 32-bit counter can overflow within it.
constexpr std::size_t kPieceBytes = std::size_t{1} << 30;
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

bool has_avx512() {
  const host::ProcessorFeatures& features = host::processor_features();
  return features.avx512f && features.avx512bw && features.avx512vbmi && features.avx512vpopcntdq && features.gfni;
}

std::atomic<CountKernel>& chosen_kernel() {
  static std::atomic<CountKernel> chosen{has_avx512() ? CountKernel::avx512 : CountKernel::portable};
  return chosen;
}

}  // namespace

void count_portable(ByteCounts& counts, const uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t piece = std::min(size, kPieceBytes);
    count_piece(counts, bytes, piece);
    bytes += piece;
    size -= piece;
  }
}

bool count_kernel_supported(CountKernel kernel) { return kernel == CountKernel::portable || has_avx512(); }

CountKernel active_count_kernel() { return chosen_kernel().load(std::memory_order_relaxed); }

bool use_count_kernel(CountKernel kernel) {
  if (!count_kernel_supported(kernel)) return false;
  chosen_kernel().store(kernel, std::memory_order_relaxed);
  return true;
}

}  // namespace byte_count
