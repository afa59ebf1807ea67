// Counting the bytes: the hot loop of FileStat.
#include "platform/host/host_cpus.h"
#include "stats/byte_count_kernels.h"
#include "stats/byte_count_parts.h"
#include "stats/byte_stats.h"

namespace {

// Below this a second thread would cost more to start than it saves.
constexpr uint64_t kTwoPartBytes = uint64_t{2} << 20;

}  // namespace

void count_bytes(ByteCounts& counts, std::span<const uint8_t> bytes) {
  std::size_t counted = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (byte_count::active_count_kernel() == byte_count::CountKernel::avx512)
    counted = byte_count::count_blocks_avx512(counts, bytes.data(), bytes.size());
#endif
  byte_count::count_portable(counts, bytes.data() + counted, bytes.size() - counted);
}

bool count_file(const dos::File& file, ByteCounts& counts, const CountProgress& progress,
                const std::atomic<bool>* stop) {
  // Two parts only when a second processor is there to count one: on a single
  // one the threads would take turns and only add their switching.
  const int64_t position = dos::seek_file64(file.handle(), 0, 1);
  const int64_t length = file.length64();
  const bool big = position >= 0 && length - position >= static_cast<int64_t>(kTwoPartBytes);
  const byte_count::Plan plan{.two_parts = big && host::usable_cpus() >= 2};
  return byte_count::count_file_planned(file, counts, progress, plan, stop);
}
