// Times the listing's file work against the tools a user would compare it
// with, each pair measured in the same run on the same file system:
//
//   - wipe_file on a 256 MiB file (the headless screen, so the window costs
//     what it costs; every pattern forced to the disk) against `shred -n 9`
//     on a copy of the same file;
//   - dir_scan of a directory of 10000 files (500 kept) against `ls -f` of it.
//
//   bench_files [--dir=PATH] [--rounds=N] [--megabytes=N]
//
// The scratch directory (default: a new one under /tmp) must be on the disk
// the figures are meant for; a memory file system makes every sync free.
// Rounds alternate the two sides; the table shows the fastest and the median.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/dir_table.h"
#include "files/wipe.h"
#include "platform/dos/dos_names.h"
#include "platform/pc/headless_backend.h"
#include "platform/pc/pc.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Runs a command with its output thrown away; false when it fails.
bool run_quietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Figures {
  std::vector<double> times;
  double fastest() const { return *std::min_element(times.begin(), times.end()); }
  double median() const {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

void print_pair(const char* what, const char* ours_name, const Figures& ours, const char* theirs_name,
                const Figures& theirs, const char* unit, double scale) {
  std::printf("%s\n", what);
  std::printf("  %-28s fastest %9.2f %s   median %9.2f %s\n", ours_name, ours.fastest() * scale, unit,
              ours.median() * scale, unit);
  std::printf("  %-28s fastest %9.2f %s   median %9.2f %s\n", theirs_name, theirs.fastest() * scale, unit,
              theirs.median() * scale, unit);
  std::printf("  ratio (ours / theirs)        fastest %9.3f      median %9.3f\n\n", ours.fastest() / theirs.fastest(),
              ours.median() / theirs.median());
}

void write_sample(const fs::path& path, std::size_t bytes) {
  std::vector<char> block(1 << 20);
  uint32_t x = 12345;
  for (char& c : block) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  std::ofstream out(path, std::ios::binary);
  for (std::size_t left = bytes; left > 0;) {
    const std::size_t n = std::min(left, block.size());
    out.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

// Wipe of a fresh copy against shred of another fresh copy, both written to
// the disk before the clock starts.
void bench_wipe(const fs::path& dir, int rounds, std::size_t megabytes) {
  const fs::path sample = dir / "SAMPLE.BIN";
  write_sample(sample, megabytes << 20);
  Figures wipe, shred;
  for (int round = 0; round < rounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      const bool ours = (side + round) % 2 == 0;  // alternate who goes first
      const fs::path copy = dir / (ours ? "WIPEME.BIN" : "SHREDME.BIN");
      fs::copy_file(sample, copy, fs::copy_options::overwrite_existing);
      ::sync();
      if (ours) {
        const std::string dos_path = dos::dos_path_of(copy.string());
        const auto start = Clock::now();
        const int16_t ok = wipe_file(dos_path.c_str());
        wipe.times.push_back(seconds_since(start));
        if (ok != 1 || fs::exists(copy)) std::fprintf(stderr, "wipe_file failed on %s\n", dos_path.c_str());
      } else {
        const auto start = Clock::now();
        const bool ok = run_quietly({"shred", "-n", "9", copy.string()});
        shred.times.push_back(seconds_since(start));
        if (!ok) std::fprintf(stderr, "shred failed\n");
        fs::remove(copy);
      }
    }
  }
  fs::remove(sample);
  char what[100];
  std::snprintf(what, sizeof what, "Wipe of a %zu MiB file, nine overwrites, synchronised after each:", megabytes);
  print_pair(what, "wipe_file", wipe, "shred -n 9", shred, "s  ", 1.0);
}

void bench_scan(const fs::path& dir, int rounds) {
  const fs::path many = dir / "MANY";
  fs::create_directory(many);
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.TXT", i % 100000);
    std::ofstream(many / name) << i;
  }
  const std::string pattern = dos::dos_path_of(many.string()) + "\\*.*";
  Figures scan, ls;
  // Each side repeated, since one run is short.
  const int repeats = 10;
  for (int round = 0; round < rounds * 3; ++round) {
    auto start = Clock::now();
    for (int r = 0; r < repeats; ++r)
      if (dir_scan(pattern.c_str()) != 500) std::fprintf(stderr, "dir_scan did not keep 500\n");
    scan.times.push_back(seconds_since(start) / repeats);
    start = Clock::now();
    for (int r = 0; r < repeats; ++r) run_quietly({"ls", "-f", many.string()});
    ls.times.push_back(seconds_since(start) / repeats);
  }
  fs::remove_all(many);
  print_pair("Scan of a directory of 10000 files, 500 kept:", "dir_scan", scan, "ls -f", ls, "ms ", 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir_arg;
  int rounds = 3;
  std::size_t megabytes = 256;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--dir=", 0) == 0)
      dir_arg = arg.substr(6);
    else if (arg.rfind("--rounds=", 0) == 0)
      rounds = std::max(1, std::atoi(arg.c_str() + 9));
    else if (arg.rfind("--megabytes=", 0) == 0)
      megabytes = static_cast<std::size_t>(std::max(1, std::atoi(arg.c_str() + 12)));
    else {
      std::fprintf(stderr, "usage: %s [--dir=PATH] [--rounds=N] [--megabytes=N]\n", argv[0]);
      return 2;
    }
  }
  fs::path dir;
  if (dir_arg.empty()) {
    char pattern[] = "/tmp/CKBENCHXXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    dir = pattern;
  } else {
    dir = fs::path(dir_arg) / "CKBENCH";
    fs::create_directories(dir);
  }

  pc::HeadlessBackend backend;
  pc::attach(backend);
  bench_scan(dir, rounds);
  bench_wipe(dir, rounds, megabytes);
  fs::remove_all(dir);
  return 0;
}
