// Times cipher_block on 16384-byte blocks for every method and mode with keys
// of 1, 7 and 40 characters, beside a memcpy of the same block, and ends with
// each case's time as a multiple of the copy's.
//
//   bench_cipher [--kernels=portable|avx2|avx512vbmi] [--block_offset=0..63]
//                [benchmark options]
//
// Each case is timed in batches of calls. The table compares the fastest batch
// of each case, which other work on the machine disturbs least, and shows the
// ratio of the mean times beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "crypt/block_kernels.h"
#include "crypt/cipher.h"
#include "state/method_names.h"
#include "timing_reporter.h"

namespace {

constexpr std::size_t kBlock = static_cast<std::size_t>(kCipherBlockBytes);

struct BenchKey {
  const char* label;
  const char* text;
};
constexpr std::array<BenchKey, 3> kKeys = {{
    {"key1", "K"},
    {"key7", "Keyless"},
    {"key40", "Forty characters of key, \xB0\xB1\xB2 and more!!!"},
}};
static_assert(std::char_traits<char>::length(kKeys[2].text) == 40);

void fill_sample(std::array<uint8_t, kBlock + 64>& bytes) {
  uint32_t x = 12345;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
}

// Calls per timed batch: enough to dwarf the clock's own cost.
constexpr int kBatch = 8;

// Times `work` in batches; besides the usual mean, keeps the fastest batch as
// the counter "fastest_ns", the speed without interference from other work.
template <class Work>
void time_batches(benchmark::State& state, Work&& work) {
  using Clock = std::chrono::steady_clock;
  double fastest = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      work();
      benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    state.SetIterationTime(elapsed.count() / kBatch);
    fastest = std::min(fastest, elapsed.count() / kBatch);
  }
  state.counters["fastest_ns"] = fastest * 1e9;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock));
}

// Every case works on the same block, placed `block_offset` bytes after a
// 64-byte boundary of memory, and the copy reads from a source placed alike.
struct Buffers {
  alignas(64) std::array<uint8_t, kBlock + 64> block;
  alignas(64) std::array<uint8_t, kBlock + 64> source;
};
Buffers buffers;
std::size_t block_offset = 0;

uint8_t* block_start() { return buffers.block.data() + block_offset; }

void bench_copy(benchmark::State& state) {
  const uint8_t* source = buffers.source.data() + block_offset;
  time_batches(state, [&] {
    benchmark::DoNotOptimize(block_start());
    std::memcpy(block_start(), source, kBlock);
  });
}

void bench_cipher(benchmark::State& state, CipherMethod method, WorkMode mode, const char* key) {
  time_batches(state, [&] {
    benchmark::DoNotOptimize(block_start());
    cipher_block(block_start(), kCipherBlockBytes, key, method, mode);
  });
}

std::string case_name(int method, char mode, const BenchKey& key) {
  return "cipher/m" + std::to_string(method) + "/" + mode + "/" + key.label;
}


// Shows the usual console output and keeps each benchmark's timings.
class RatioReporter : public TimingReporter {
 public:
  // One row per method and mode, one column per key: the fastest batch's
  // time over the copy's, and in brackets the same for the mean times.
  void print_ratios() const {
    const Timing* copy = find("copy");
    if (copy == nullptr) return;
    std::printf("\ncipher_block on a %zu-byte block, time as a multiple of memcpy's\n", kBlock);
    std::printf("(fastest batch; mean in brackets). memcpy: fastest %.0f ns, mean %.0f ns\n", copy->fastest,
                copy->mean());
    std::printf("%-6s %-4s", "method", "mode");
    for (const BenchKey& key : kKeys) std::printf(" %13s", key.label);
    std::printf("\n");
    for (int method = 1; method <= kMethodCount; ++method) {
      for (char mode : {'E', 'D'}) {
        std::printf("%-6d %-4c", method, mode);
        for (const BenchKey& key : kKeys) {
          const Timing* found = find(case_name(method, mode, key));
          if (found == nullptr) {
            std::printf(" %13s", "-");
            continue;
          }
          std::printf("   %4.2f (%4.2f)", found->fastest / copy->fastest, found->mean() / copy->mean());
        }
        std::printf("\n");
      }
    }
  }
};

// Takes this program's own options out of the arguments:
// --kernels=NAME selects that vector version, --block_offset=N (0 to 63)
// places the block N bytes after a 64-byte boundary.
bool take_own_options(int& argc, char** argv) {
  constexpr std::string_view kernels_flag = "--kernels=";
  constexpr std::string_view offset_flag = "--block_offset=";
  using cipher_detail::KernelSet;
  int kept = 1;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, offset_flag.size()) == offset_flag) {
      const std::string value(arg.substr(offset_flag.size()));
      char* end = nullptr;
      const unsigned long offset = std::strtoul(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || offset > 63) {
        std::fprintf(stderr, "block_offset %s: expected 0 to 63\n", value.c_str());
        ok = false;
      }
      block_offset = static_cast<std::size_t>(offset % 64);
      continue;
    }
    if (arg.substr(0, kernels_flag.size()) != kernels_flag) {
      argv[kept++] = argv[i];
      continue;
    }
    const std::string_view name = arg.substr(kernels_flag.size());
    const KernelSet set = name == "avx512vbmi" ? KernelSet::avx512vbmi
                          : name == "avx2"     ? KernelSet::avx2
                                               : KernelSet::portable;
    if ((name != "portable" && set == KernelSet::portable) || !cipher_detail::use_kernel_set(set)) {
      std::fprintf(stderr, "kernels %.*s: unknown or not supported here\n", static_cast<int>(name.size()), name.data());
      ok = false;
    }
  }
  argc = kept;
  return ok;
}

const char* kernel_set_name(cipher_detail::KernelSet set) {
  switch (set) {
    case cipher_detail::KernelSet::portable: return "portable";
    case cipher_detail::KernelSet::avx2: return "avx2";
    case cipher_detail::KernelSet::avx512vbmi: return "avx512vbmi";
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  if (!take_own_options(argc, argv)) return 1;
  fill_sample(buffers.block);
  fill_sample(buffers.source);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("cipher kernels: %s, block %zu bytes after a 64-byte boundary\n",
              kernel_set_name(cipher_detail::active_kernel_set()), block_offset);

  benchmark::RegisterBenchmark("copy", bench_copy)->UseManualTime();
  for (int method = 1; method <= kMethodCount; ++method) {
    for (char mode : {'E', 'D'}) {
      for (const BenchKey& key : kKeys) {
        benchmark::RegisterBenchmark(case_name(method, mode, key).c_str(), bench_cipher,
                                     static_cast<CipherMethod>(method), mode, key.text)
            ->UseManualTime();
      }
    }
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
