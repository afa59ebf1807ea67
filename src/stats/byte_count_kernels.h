#pragma once
// The loop that counts bytes, in one version per instruction set, chosen at
// run time: the portable one runs on any processor, the vector one where the
// processor has AVX-512 with byte permutes, bit-matrix multiplies (GFNI) and
// vector population counts. Every version gives exactly the same counts.
#include <cstddef>
#include <cstdint>

#include "stats/byte_stats.h"

namespace byte_count {

enum class CountKernel : uint8_t { portable, avx512 };

bool count_kernel_supported(CountKernel kernel);
// The version count_bytes uses: the fastest the processor supports.
CountKernel active_count_kernel();
// Makes count_bytes use `kernel` when the processor supports it, so tests and
// benchmarks can reach every version on one machine. Returns whether it did.
bool use_count_kernel(CountKernel kernel);

// The portable loop over all of bytes[0, size).
void count_portable(ByteCounts& counts, const uint8_t* bytes, std::size_t size);

#if defined(__x86_64__) || defined(__i386__)
// Counts the whole 512-byte blocks at the front of bytes[0, size) and returns
// how many bytes that was; the rest is left to the portable loop.
std::size_t count_blocks_avx512(ByteCounts& counts, const uint8_t* bytes, std::size_t size);
#endif

}  // namespace byte_count
