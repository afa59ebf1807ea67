// Times Encrypt of a 256 MiB file through process_file itself (method 5, on
// the headless screen, trace and all) beside a plain read/write loop that
// copies the same file with 1 MiB buffers, in the same run, and ends with the
// processor's time as a multiple of the copy's, on every processor the process
// may use and held to one (where reading, transforming and writing take turns).
//
//   bench_file [--dir=PATH] [--megabytes=N] [benchmark options]
//
// The files live in --dir (default /dev/shm when it exists, else /tmp), so
// the page cache holds them and the disk's own speed does not enter. The
// destination is deleted, outside the timing, before every run of either.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "crypt/file_processor.h"
#include "crypt/file_transform.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/fixed_text.h"
#include "platform/pc/headless_backend.h"
#include "platform/pc/pc.h"
#include "screen/screen_state.h"
#include "state/config_record.h"
#include "state/options_texts.h"
#include "timing_reporter.h"

namespace {

constexpr std::size_t kCopyBuffer = std::size_t{1} << 20;

std::filesystem::path bench_dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
std::size_t file_megabytes = 256;

std::filesystem::path source_path() { return bench_dir / "CKBENCH.SRC"; }
std::filesystem::path destination_path() { return bench_dir / "CKBENCH.DST"; }

// The host path as the DOS layer names it: C: is the host root.
std::string dos_name(const std::filesystem::path& host) {
  std::string name = "C:" + host.string();
  std::replace(name.begin(), name.end(), '/', '\\');
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

bool write_source() {
  const int fd = ::open(source_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<uint8_t> chunk(kCopyBuffer);
  uint32_t x = 12345;
  bool ok = true;
  for (std::size_t mb = 0; mb < file_megabytes && ok; ++mb) {
    for (uint8_t& b : chunk) {
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 24);
    }
    ok = ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
  }
  return ::close(fd) == 0 && ok;
}

void remove_destination(benchmark::State& state) {
  state.PauseTiming();
  std::filesystem::remove(destination_path());
  state.ResumeTiming();
}

void bench_copy(benchmark::State& state) {
  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kCopyBuffer);
  for (auto _ : state) {
    remove_destination(state);
    const int in = ::open(source_path().c_str(), O_RDONLY);
    const int out = ::open(destination_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t got = 0;
    while ((got = ::read(in, buffer.get(), kCopyBuffer)) > 0) {
      if (::write(out, buffer.get(), static_cast<std::size_t>(got)) != got) {
        state.SkipWithError("copy: short write");
        break;
      }
    }
    ::close(in);
    ::close(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_megabytes * kCopyBuffer));
}

// Holds the calling thread to its first processor while it lives, so the file
// loop takes its one-processor path (reading, transforming and writing in turn).
class OneProcessor {
 public:
  explicit OneProcessor(bool wanted) {
    if (!wanted || sched_getaffinity(0, sizeof all_, &all_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &all_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    held_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneProcessor() {
    if (held_) sched_setaffinity(0, sizeof all_, &all_);
  }
  OneProcessor(const OneProcessor&) = delete;
  OneProcessor& operator=(const OneProcessor&) = delete;

 private:
  cpu_set_t all_{};
  bool held_ = false;
};

void bench_process_file(benchmark::State& state, bool one_processor) {
  const OneProcessor held(one_processor);
  pc::HeadlessBackend backend;
  pc::attach(backend);
  screen_reset_state();
  config_defaults();
  work_mode = 'E';
  const std::string source = dos_name(source_path());
  const std::string destination = dos_name(destination_path());
  int presents = 0;
  for (auto _ : state) {
    remove_destination(state);
    PathText from{}, to{};
    copy_text(from, source.c_str());
    copy_text(to, destination.c_str());
    backend.push_key('x');  // the key that closes the trace
    const int before = backend.presents();
    process_file(from, to, "Keyless", 5);
    presents = backend.presents() - before;
  }
  if (std::filesystem::file_size(destination_path()) != file_megabytes * kCopyBuffer)
    state.SkipWithError("process_file: the destination does not have the source's length");
  state.counters["presents"] = presents;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_megabytes * kCopyBuffer));
}

// The file loop alone, as the command line runs it: no screen, no observer.
void bench_transform(benchmark::State& state, bool one_processor) {
  const OneProcessor held(one_processor);
  const std::string source = dos_name(source_path());
  const std::string destination = dos_name(destination_path());
  for (auto _ : state) {
    remove_destination(state);
    dos::File in = dos::File::open(source.c_str(), dos::Access::read);
    dos::File out = dos::File::create(destination.c_str());
    const TransformResult result = transform_file(in, out, {"Keyless", 5, 'E'});
    if (result.status != TransformStatus::done) state.SkipWithError("transform_file failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_megabytes * kCopyBuffer));
}


class RatioReporter : public TimingReporter {
 public:
  void print_ratios() const {
    const Timing* copy = find("copy_1MiB");
    if (copy == nullptr) return;
    std::printf("\n");
    for (const char* name :
         {"process_file/m5", "process_file/m5/one_processor", "transform_file/m5", "transform_file/m5/one_processor"}) {
      const Timing* timed = find(name);
      if (timed == nullptr) continue;
      std::printf("%-32s %zu MiB: %.2f times the plain copy (fastest run; mean %.2f)\n", name, file_megabytes,
                  timed->fastest / copy->fastest, timed->mean() / copy->mean());
    }
  }
};

bool take_own_options(int& argc, char** argv) {
  constexpr std::string_view dir_flag = "--dir=";
  constexpr std::string_view size_flag = "--megabytes=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, dir_flag.size()) == dir_flag) {
      bench_dir = std::string(arg.substr(dir_flag.size()));
    } else if (arg.substr(0, size_flag.size()) == size_flag) {
      file_megabytes = std::strtoul(std::string(arg.substr(size_flag.size())).c_str(), nullptr, 10);
      if (file_megabytes == 0) return false;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  bench_dir = std::filesystem::absolute(bench_dir);
  return true;
}

long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (!take_own_options(argc, argv)) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!write_source()) {
    std::fprintf(stderr, "cannot write %s\n", source_path().c_str());
    return 1;
  }
  std::printf("file of %zu MiB in %s\n", file_megabytes, bench_dir.c_str());
  benchmark::RegisterBenchmark("copy_1MiB", bench_copy)->UseRealTime()->Unit(benchmark::kMillisecond);
  // Each loop on every processor the process may use, and held to one.
  for (const bool one : {false, true}) {
    const std::string suffix = one ? "/one_processor" : "";
    benchmark::RegisterBenchmark(("process_file/m5" + suffix).c_str(), bench_process_file, one)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("transform_file/m5" + suffix).c_str(), bench_transform, one)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  std::printf("peak resident memory: %ld KiB\n", peak_rss_kib());
  std::filesystem::remove(source_path());
  std::filesystem::remove(destination_path());
  benchmark::Shutdown();
  return 0;
}
