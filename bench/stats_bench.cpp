// Times FileStat on a 256 MiB file, the whole command on the headless screen
// (Esc at the table ends it), beside a plain C byte counter with four tables
// reading the same file in 1 MiB chunks and beside the reads alone (the most
// any count could reach), and ends with the ratios. FileStat runs twice: on
// every processor the process may use, and held to the first one, where the
// count takes its one-thread path and is set against the counter held there
// too. Two files: noise, as an encrypted file looks, and English-like text.
//
//   bench_stats [benchmark options]
//
// The files are written to a fresh directory under /tmp once, read from the
// page cache afterwards, and removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/pc/headless_backend.h"
#include "platform/pc/key_codes.h"
#include "platform/pc/pc.h"
#include "stats/byte_stats.h"
#include "stats/file_stats.h"
#include "timing_reporter.h"

namespace {

constexpr std::size_t kFileBytes = std::size_t{256} << 20;
constexpr std::size_t kChunk = std::size_t{1} << 20;

struct Sample {
  const char* label;
  std::string path;
};
std::array<Sample, 2> samples = {{{"noise", ""}, {"text", ""}}};

void write_sample(const std::string& path, bool text) {
  static const char kWords[] =
      "It was the best of times, it was the worst of times; the quick brown fox\r\n"
      "jumps over the lazy dog. Pack my box with five dozen liquor jugs! 0123456789\r\n";
  std::vector<uint8_t> chunk(kChunk);
  uint64_t x = 88172645463325252u;
  std::ofstream out(path, std::ios::binary);
  for (std::size_t done = 0; done < kFileBytes; done += kChunk) {
    for (std::size_t i = 0; i < kChunk; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      chunk[i] = text ? static_cast<uint8_t>(kWords[(x >> 20) % (sizeof kWords - 1)]) : static_cast<uint8_t>(x >> 56);
    }
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(kChunk));
  }
}

// The usual fast C form: large reads, four interleaved tables, summed at the end.
std::array<uint64_t, 256> count_four_tables(const char* path) {
  static uint32_t tables[4][256];
  std::memset(tables, 0, sizeof tables);
  std::array<uint64_t, 256> counts{};
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return counts;
  const auto buffer = std::make_unique<uint8_t[]>(kChunk);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), kChunk);
    if (got <= 0) break;
    const uint8_t* p = buffer.get();
    const uint8_t* const end = p + got;
    for (; p + 4 <= end; p += 4) {
      uint32_t c;
      std::memcpy(&c, p, 4);
      ++tables[0][c & 0xFF];
      ++tables[1][c >> 8 & 0xFF];
      ++tables[2][c >> 16 & 0xFF];
      ++tables[3][c >> 24];
    }
    while (p < end) ++tables[0][*p++];
  }
  ::close(fd);
  for (int v = 0; v < 256; ++v) counts[v] = uint64_t{tables[0][v]} + tables[1][v] + tables[2][v] + tables[3][v];
  return counts;
}

// The reads alone, as `cat FILE > /dev/null` does them: the floor of any count.
std::size_t read_only(const char* path) {
  std::size_t total = 0;
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return total;
  const auto buffer = std::make_unique<uint8_t[]>(kChunk);
  for (ssize_t got; (got = ::read(fd, buffer.get(), kChunk)) > 0;) total += static_cast<std::size_t>(got);
  ::close(fd);
  return total;
}

// Holds the calling thread, and the threads it starts, to the first processor
// it may use for one scope, as `taskset -c` would; the mask comes back after.
class OneProcessor {
 public:
  OneProcessor() {
    held_ = ::sched_getaffinity(0, sizeof saved_, &saved_) == 0;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (held_ && CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    held_ = held_ && ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneProcessor() {
    if (held_) ::sched_setaffinity(0, sizeof saved_, &saved_);
  }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

 private:
  cpu_set_t saved_{};
  bool held_ = false;
};

pc::HeadlessBackend backend;

template <class Work>
void time_runs(benchmark::State& state, Work&& work) {
  using Clock = std::chrono::steady_clock;
  double fastest = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    const auto start = Clock::now();
    work();
    benchmark::ClobberMemory();
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    state.SetIterationTime(elapsed.count());
    fastest = std::min(fastest, elapsed.count());
  }
  state.counters["fastest_ns"] = fastest * 1e9;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}

void bench_counter(benchmark::State& state, const Sample* sample) {
  time_runs(state, [&] { benchmark::DoNotOptimize(count_four_tables(sample->path.c_str())); });
}

void bench_read(benchmark::State& state, const Sample* sample) {
  time_runs(state, [&] { benchmark::DoNotOptimize(read_only(sample->path.c_str())); });
}

void bench_file_stats(benchmark::State& state, const Sample* sample) {
  time_runs(state, [&] {
    backend.push_key(keycode::esc);
    file_stats(sample->path.c_str());
  });
}

// A benchmark held to one processor. The counter is held there too when
// FileStat is: the processors of a virtual machine can run at different
// speeds.
template <void (*Bench)(benchmark::State&, const Sample*)>
void on_one_processor(benchmark::State& state, const Sample* sample) {
  const OneProcessor one;
  Bench(state, sample);
}

class RatioReporter : public TimingReporter {
 public:
  void print_ratios() const {
    std::printf("\nFileStat on a 256 MiB file, time as a multiple of another's, fastest (mean)\n");
    for (const Sample& sample : samples) {
      const std::string label = sample.label;
      ratio(label, "file_stats", "counter4", "0.9");
      ratio(label, "file_stats", "read", "1.5");
      ratio(label, "file_stats_1core", "counter4_1core", "0.75");
      ratio(label, "file_stats_1core", "read", "none");
    }
  }

 private:
  void ratio(const std::string& label, const char* subject, const char* baseline, const char* goal) const {
    const Timing* s = find(std::string(subject) + "/" + label);
    const Timing* b = find(std::string(baseline) + "/" + label);
    if (s == nullptr || b == nullptr) return;
    std::printf("%-6s %-16s / %-14s %5.2f (%5.2f)  %6.1f ms / %6.1f ms  goal: %s\n", label.c_str(), subject, baseline,
                s->fastest / b->fastest, s->mean() / b->mean(), s->fastest / 1e6, b->fastest / 1e6, goal);
  }
};

// The engine must give the counter's counts, or the race means nothing.
bool same_counts(const Sample& sample) {
  ByteCounts counts;
  const dos::File file = dos::File::open(sample.path.c_str(), dos::Access::read);
  if (!file || !count_file(file, counts)) return false;
  const auto plain = count_four_tables(sample.path.c_str());
  return std::equal(plain.begin(), plain.end(), counts.counts.begin()) && counts.total == kFileBytes;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  char dir_pattern[] = "/tmp/CKXXXXXX";  // an 8.3 name, so the DOS path is the host one
  if (::mkdtemp(dir_pattern) == nullptr) return 1;
  const std::filesystem::path dir = dir_pattern;
  samples[0].path = (dir / "NOISE.BIN").string();
  samples[1].path = (dir / "TEXT.TXT").string();
  write_sample(samples[0].path, false);
  write_sample(samples[1].path, true);
  pc::attach(backend);

  bool ok = true;
  for (const Sample& sample : samples) {
    if (!same_counts(sample)) {
      std::fprintf(stderr, "%s: FileStat's counts differ from the plain counter's\n", sample.label);
      ok = false;
    }
  }
  if (ok) {
    for (const Sample& sample : samples) {
      benchmark::RegisterBenchmark((std::string("counter4/") + sample.label).c_str(), bench_counter, &sample)
          ->UseManualTime();
      benchmark::RegisterBenchmark((std::string("read/") + sample.label).c_str(), bench_read, &sample)->UseManualTime();
      benchmark::RegisterBenchmark((std::string("file_stats/") + sample.label).c_str(), bench_file_stats, &sample)
          ->UseManualTime();
      benchmark::RegisterBenchmark((std::string("file_stats_1core/") + sample.label).c_str(),
                                   on_one_processor<bench_file_stats>, &sample)
          ->UseManualTime();
      benchmark::RegisterBenchmark((std::string("counter4_1core/") + sample.label).c_str(),
                                   on_one_processor<bench_counter>, &sample)
          ->UseManualTime();
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
  }
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return ok ? 0 : 1;
}
