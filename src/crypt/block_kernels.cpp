// The portable inner loops and the choice between instruction sets.
#include "crypt/block_kernels.h"

#include <atomic>

#include "platform/host/host_cpus.h"

namespace cipher_detail {
namespace {

// __restrict promises that block and pad do not overlap, which lets the compiler vectorize the
// loop. Callers must not pass overlapping ranges.
void xor_pad_portable(uint8_t* __restrict block, const uint8_t* __restrict pad, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<uint8_t>(block[i] ^ pad[i]);
}

// The portable loop gains nothing from a short period, so it ignores the period and does a plain
// XOR.
void xor_short_period_pad_portable(uint8_t* block, const uint8_t* pad, std::size_t n, std::size_t) {
  xor_pad_portable(block, pad, n);
}

void reverse_whole_segments_portable(uint8_t* block, std::size_t n, int segment, const uint8_t* pad) {
  const auto length = static_cast<std::size_t>(segment);
  // n / length * length rounds down to whole segments. For example, n = 10 with segment 3 gives 9,
  // and byte 9 is left as it is.
  reverse_segments_from(block, 0, n / length * length, segment, pad);
}

constexpr BlockKernels kPortableKernels = {xor_pad_portable, xor_short_period_pad_portable,
                                           reverse_whole_segments_portable};

bool has_avx2() { return host::processor_features().avx2; }

bool has_avx512vbmi() {
  const host::ProcessorFeatures& features = host::processor_features();
  return features.avx512f && features.avx512bw && features.avx512vbmi;
}

KernelSet best_set() {
  if (has_avx512vbmi()) return KernelSet::avx512vbmi;
  if (has_avx2()) return KernelSet::avx2;
  return KernelSet::portable;
}

std::atomic<KernelSet>& chosen_set() {
  // A function-local static is initialized once, on first use, so the processor is probed only
  // then. use_kernel_set may replace the value afterwards.
  static std::atomic<KernelSet> chosen{best_set()};
  return chosen;
}

}  // namespace

void reverse_segments_from(uint8_t* block, std::size_t from, std::size_t to, int segment, const uint8_t* pad) {
  const auto length = static_cast<std::size_t>(segment);
  for (std::size_t start = from; start < to; start += length) {
    uint8_t* low = block + start;
    uint8_t* high = low + length - 1;
    // Swapping from both ends reverses the segment; the pad bytes go in at
    // each byte's new position.
    if (pad == nullptr) {
      for (; low < high; ++low, --high) {
        const uint8_t keep = *low;
        *low = *high;
        *high = keep;
      }
      continue;
    }
    const uint8_t* pad_low = pad + start;
    const uint8_t* pad_high = pad_low + length - 1;
    for (; low < high; ++low, --high, ++pad_low, --pad_high) {
      const uint8_t keep = *low;
      *low = static_cast<uint8_t>(*high ^ *pad_low);
      *high = static_cast<uint8_t>(keep ^ *pad_high);
    }
    // With an odd length the pointers meet at the middle byte, which keeps its place but still
    // takes its pad byte. For segment 3 at start 0, bytes 0 and 2 swap and byte 1 gets pad[1].
    if (low == high) *low = static_cast<uint8_t>(*low ^ *pad_low);
  }
}

bool kernel_set_supported(KernelSet set) {
  switch (set) {
    case KernelSet::portable: return true;
    case KernelSet::avx2: return has_avx2();
    case KernelSet::avx512vbmi: return has_avx512vbmi();
  }
  // Reached only for a value outside the enumerators.
  return false;
}

const BlockKernels& block_kernels(KernelSet set) {
#if defined(__x86_64__) || defined(__i386__)
  if (set == KernelSet::avx512vbmi) return kAvx512VbmiKernels;
  if (set == KernelSet::avx2) return kAvx2Kernels;
#else
  (void)set;
#endif
  // Off x86 every request ends here, because the vector tables are only built for x86.
  return kPortableKernels;
}

// Relaxed ordering is enough here, because the value is a single enum and no other data is
// published with it.
KernelSet active_kernel_set() { return chosen_set().load(std::memory_order_relaxed); }

const BlockKernels& active_block_kernels() { return block_kernels(active_kernel_set()); }

bool use_kernel_set(KernelSet set) {
  // Unsupported sets are refused, so the active set is always one that this processor can run.
  if (!kernel_set_supported(set)) return false;
  chosen_set().store(set, std::memory_order_relaxed);
  return true;
}

}  // namespace cipher_detail
