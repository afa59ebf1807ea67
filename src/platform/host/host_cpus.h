#pragma once
// The processors this process runs on: how many it may use, and which
// instruction-set extensions they have.

namespace host {

// The CPUs in the process's affinity mask (so `taskset -c 0` gives 1), at
// least 1; 1 when the host will not tell.
int usable_cpus() noexcept;

// The extensions the kernels choose between. Each is true only when the
// operating system also keeps the wider registers, not only the processor.
struct ProcessorFeatures {
  bool avx2 = false;
  bool avx512f = false;
  bool avx512bw = false;
  bool avx512vbmi = false;
  bool avx512vpopcntdq = false;
  bool gfni = false;
};

// Found out once, on the first call.
const ProcessorFeatures& processor_features() noexcept;

}  // namespace host
