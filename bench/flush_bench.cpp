// What --wipe-source's flushes cost: Encrypt of a 256 MiB file into a new
// file as a plain run writes it (into the page cache, closed), against the
// same followed by what comes before the source is touched: the output
// forced to the disk, its folder forced, its cached pages dropped.
//
//   bench_flush [--dir=PATH] [--rounds=N] [--megabytes=N]
//
// The folder (default /var/tmp) must be on the disk the figures are meant
// for: on a memory file system every flush is free. Before each timed run
// the earlier output is deleted and the disk synchronised, so that neither
// side pays for the other's writes; the source stays in the page cache.
// Rounds alternate which side goes first; the table shows the fastest and
// the median of each, and their ratio, after the processor model.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crypt/cipher.h"
#include "crypt/file_transform.h"
#include "platform/dos/dos_files.h"
#include "platform/host/disk_flush.h"
#include "platform/host/host_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Figures {
  std::vector<double> times;
  double fastest() const { return *std::min_element(times.begin(), times.end()); }
  double median() const {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

std::string processor_model() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

void write_sample(const fs::path& path, std::size_t megabytes) {
  std::vector<char> block(std::size_t{1} << 20);
  uint32_t x = 12345;
  std::ofstream out(path, std::ios::binary);
  for (std::size_t mb = 0; mb < megabytes; ++mb) {
    for (char& c : block) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 24);
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

// One encrypt of `source` into a new `output`, closed; with `flushed`, then
// reopened and flushed as --wipe-source does before it reads it back.
// The seconds taken, or a negative number on a failure.
double encrypt_once(const fs::path& source, const fs::path& output, bool flushed) {
  const auto start = Clock::now();
  host::Opened input = host::open_for_reading(source.c_str());
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (!input.file || fd < 0) return -1;
  dos::File written(dos::adopt_host_descriptor(fd));
  const TransformSettings settings{"a bench key", 5, 'E'};
  if (transform_file(input.file, written, settings).status != TransformStatus::done || !written.close()) return -1;
  if (flushed) {
    host::Opened back = host::open_for_reading(output.c_str());
    if (!back.file || host::flush_file(back.file) != 0 || host::flush_folder_of(output.string()) != 0 ||
        host::drop_cached_pages(back.file) != 0)
      return -1;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = "/var/tmp";
  int rounds = 5;
  std::size_t megabytes = 256;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--dir=", 0) == 0)
      dir = arg.substr(6);
    else if (arg.rfind("--rounds=", 0) == 0)
      rounds = std::max(1, std::atoi(arg.c_str() + 9));
    else if (arg.rfind("--megabytes=", 0) == 0)
      megabytes = static_cast<std::size_t>(std::max(1, std::atoi(arg.c_str() + 12)));
    else {
      std::fprintf(stderr, "usage: %s [--dir=PATH] [--rounds=N] [--megabytes=N]\n", argv[0]);
      return 2;
    }
  }
  const fs::path work = dir / ("CKFLUSH." + std::to_string(::getpid()));
  fs::create_directories(work);
  const fs::path source = work / "SOURCE.BIN";
  const fs::path output = work / "OUTPUT.ENC";
  write_sample(source, megabytes);

  Figures plain, flushed;
  bool failed = false;
  for (int round = 0; round < rounds && !failed; ++round) {
    for (int side = 0; side < 2; ++side) {
      const bool flush = (side + round) % 2 == 1;  // alternate who goes first
      fs::remove(output);
      ::sync();
      const double seconds = encrypt_once(source, output, flush);
      if (seconds < 0) {
        std::fprintf(stderr, "bench_flush: an encrypt into %s failed\n", output.c_str());
        failed = true;
        break;
      }
      (flush ? flushed : plain).times.push_back(seconds);
    }
  }
  cipher_forget_keys();
  fs::remove_all(work);
  if (failed) return 1;

  std::printf("Processor: %s; %u processors online; folder %s\n", processor_model().c_str(),
              static_cast<unsigned>(::sysconf(_SC_NPROCESSORS_ONLN)), dir.c_str());
  std::printf("Encrypt of a %zu MiB file, %d rounds:\n", megabytes, rounds);
  std::printf("  %-34s fastest %8.3f s   median %8.3f s\n", "plain (into the page cache)", plain.fastest(),
              plain.median());
  std::printf("  %-34s fastest %8.3f s   median %8.3f s\n", "flushed as --wipe-source does", flushed.fastest(),
              flushed.median());
  std::printf("  ratio (flushed / plain)            fastest %8.3f     median %8.3f\n",
              flushed.fastest() / plain.fastest(), flushed.median() / plain.median());
  return 0;
}
