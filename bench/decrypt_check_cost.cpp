// What the decrypt check adds to a decrypt: a file of 256 MiB (by default)
// decrypted by the file loop alone, and by the file loop keeping its sample
// and then checked, in alternating rounds of the same run, with the median
// and the fastest of each and their ratio. The source is pseudo-random, so
// the decrypt's output looks random and the check runs all of its tests,
// the longest look it ever takes.
//   bench_decrypt_check_cost [--dir=PATH] [--megabytes=N] [--rounds=N]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "crypt/decrypt_check.h"
#include "crypt/file_transform.h"
#include "platform/dos/dos_files.h"

namespace {

namespace fs = std::filesystem;

std::string dos_name(const fs::path& host) {
  std::string name = "C:" + host.string();
  std::replace(name.begin(), name.end(), '/', '\\');
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

bool write_source(const fs::path& path, std::size_t megabytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<uint8_t> chunk(std::size_t{1} << 20);
  uint32_t x = 12345;
  bool ok = true;
  for (std::size_t mb = 0; mb < megabytes && ok; ++mb) {
    for (uint8_t& b : chunk) {
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 24);
    }
    ok = ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
  }
  return ::close(fd) == 0 && ok;
}

// One decrypt, checked or not; its wall time in milliseconds.
double decrypt_once(const std::string& source, const std::string& destination, bool checked) {
  fs::remove(std::string(destination.begin() + 2, destination.end()));
  const auto start = std::chrono::steady_clock::now();
  dos::File in = dos::File::open(source.c_str(), dos::Access::read);
  dos::File out = dos::File::create(destination.c_str());
  const TransformSettings settings{"Keyless", 5, 'D'};
  OutputSample sample(checked ? kDecryptSampleBytes : 0);
  const TransformResult result = transform_file(in, out, settings, {}, checked ? &sample : nullptr);
  if (result.status != TransformStatus::done) std::fprintf(stderr, "the decrypt failed\n");
  if (checked && decrypt_looks_wrong(sample.bytes.data(), sample.size, settings.key, settings.method))
    std::fprintf(stderr, "the note was drawn on random bytes\n");
  out.close();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string processor_model() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  std::size_t megabytes = 256;
  int rounds = 9;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.rfind("--dir=", 0) == 0)
      dir = std::string(arg.substr(6));
    else if (arg.rfind("--megabytes=", 0) == 0)
      megabytes = std::strtoul(argv[i] + 12, nullptr, 10);
    else if (arg.rfind("--rounds=", 0) == 0)
      rounds = std::atoi(argv[i] + 9);
  }
  dir = fs::absolute(dir);
  const fs::path source = dir / "CKCHECK.SRC";
  const fs::path destination = dir / "CKCHECK.DST";
  if (megabytes == 0 || rounds < 1 || !write_source(source, megabytes)) {
    std::fprintf(stderr, "cannot write %s\n", source.c_str());
    return 1;
  }
  std::vector<double> plain;
  std::vector<double> checked;
  decrypt_once(dos_name(source), dos_name(destination), false);  // the page cache warmed
  for (int round = 0; round < rounds; ++round) {
    // Alternating which goes first, so a drift in the machine's speed falls on both.
    for (const bool with_check : {round % 2 == 0, round % 2 != 0})
      (with_check ? checked : plain).push_back(decrypt_once(dos_name(source), dos_name(destination), with_check));
  }
  fs::remove(source);
  fs::remove(destination);
  std::printf("processor: %s; decrypt (method 5) of %zu MiB in %s, %d rounds\n", processor_model().c_str(), megabytes,
              dir.c_str(), rounds);
  std::printf("without the check: median %.1f ms, fastest %.1f ms\n", median(plain),
              *std::min_element(plain.begin(), plain.end()));
  std::printf("with the check:    median %.1f ms, fastest %.1f ms\n", median(checked),
              *std::min_element(checked.begin(), checked.end()));
  // The check alone, on a random-looking sample of the full 64 KiB.
  std::vector<uint8_t> sample(kDecryptSampleBytes);
  uint32_t x = 99;
  for (uint8_t& b : sample) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  std::vector<double> alone;
  for (int i = 0; i < 51; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (decrypt_looks_wrong(sample.data(), sample.size(), "Keyless", 5)) std::fprintf(stderr, "noted\n");
    alone.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("the check alone (random-looking 64 KiB, every test run): median %.2f ms, fastest %.2f ms\n",
              median(alone), *std::min_element(alone.begin(), alone.end()));
  std::printf("the check alone is %.2f%% of a decrypt without it (medians), %.2f%% (fastest)\n",
              100 * median(alone) / median(plain),
              100 * *std::min_element(alone.begin(), alone.end()) / *std::min_element(plain.begin(), plain.end()));
  std::printf("the check adds %.1f%% (medians), %.1f%% (fastest)\n", 100 * (median(checked) / median(plain) - 1),
              100 * (*std::min_element(checked.begin(), checked.end()) / *std::min_element(plain.begin(), plain.end()) -
                     1));
  return 0;
}
