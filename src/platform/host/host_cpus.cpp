/*
 * Counts the CPUs in the calling thread's affinity mask, and detects the instruction-set
 * extensions once. The result is cached in a function-local static, whose first initialization C++
 * makes thread-safe.
 */
#include "platform/host/host_cpus.h"

#include <sched.h>

namespace host {
namespace {

ProcessorFeatures detect_features() noexcept {
  ProcessorFeatures features;
#if defined(__x86_64__) || defined(__i386__)
  // Readies the processor data that the checks below read.
  __builtin_cpu_init();
  // The compiler's checks include the operating system's support for the
  // wider registers, not only the processor's.
  features.avx2 = __builtin_cpu_supports("avx2");
  features.avx512f = __builtin_cpu_supports("avx512f");
  features.avx512bw = __builtin_cpu_supports("avx512bw");
  features.avx512vbmi = __builtin_cpu_supports("avx512vbmi");
  features.avx512vpopcntdq = __builtin_cpu_supports("avx512vpopcntdq");
  features.gfni = __builtin_cpu_supports("gfni");
#endif
  return features;
}

}  // namespace

int usable_cpus() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A failing call gives 1, and so does an empty count below.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

const ProcessorFeatures& processor_features() noexcept {
  static const ProcessorFeatures features = detect_features();
  return features;
}

}  // namespace host
