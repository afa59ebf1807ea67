#pragma once
// The two inner loops of the block cipher, in one version per instruction set
// and chosen at run time, so the program runs on any x86-64 and uses wider
// vectors where the processor has them.
#include <cstddef>
#include <cstdint>

namespace cipher_detail {

enum class KernelSet : uint8_t { portable, avx2, avx512vbmi };

inline constexpr std::size_t kMaxShortPeriod = 40;

struct BlockKernels {
  // block[i] ^= pad[i] for i < n.
  void (*xor_pad)(uint8_t* block, const uint8_t* pad, std::size_t n);
  // The same for a pad that repeats every `period` bytes (1 to 40), which
  // lets it be kept in registers rather than read along with the block.
  void (*xor_short_period_pad)(uint8_t* block, const uint8_t* pad, std::size_t n, std::size_t period);
  // Over the whole segments of `segment` bytes (2 to 17) in block[0, n):
  // reverses each and XORs pad[i] into the result at i (no XOR when pad is
  // null). The bytes after the last whole segment are left as they are.
  void (*reverse_whole_segments)(uint8_t* block, std::size_t n, int segment, const uint8_t* pad);
};

bool kernel_set_supported(KernelSet set);
const BlockKernels& block_kernels(KernelSet set);

// The set the block cipher uses: the widest the processor supports.
KernelSet active_kernel_set();
const BlockKernels& active_block_kernels();
// Makes the block cipher use `set` when the processor supports it, so tests
// and benchmarks can reach every version on one machine. Returns whether it did.
bool use_kernel_set(KernelSet set);

// The portable loop for whole segments in block[from, to), `from` and `to`
// being multiples of the segment length; the vector versions finish with it.
void reverse_segments_from(uint8_t* block, std::size_t from, std::size_t to, int segment, const uint8_t* pad);

#if defined(__x86_64__) || defined(__i386__)
extern const BlockKernels kAvx2Kernels;
extern const BlockKernels kAvx512VbmiKernels;
#endif

}  // namespace cipher_detail
