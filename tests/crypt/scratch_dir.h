#pragma once
// A scratch directory under /tmp with an 8.3 name, so its DOS path is known,
// and the files the processor tests feed it: sample bytes and the bytes a
// file becomes, block by block, under the cipher as its definition reads.
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cipher_literal.h"

namespace cryptest {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/CKXXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("no scratch directory");
    root_ = pattern;
    dos_root_ = "C:\\TMP\\" + root_.filename().string();
    for (char& c : dos_root_)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::filesystem::path host(const std::string& name = "") const { return name.empty() ? root_ : root_ / name; }
  std::string dos(const std::string& name) const { return dos_root_ + "\\" + name; }

  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(host(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> read(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(host(name)); }

 private:
  std::filesystem::path root_;
  std::string dos_root_;
};

inline std::vector<uint8_t> sample_bytes(std::size_t size, uint32_t seed = 7) {
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 23);
  }
  return bytes;
}

// The file as the cipher's definition transforms it: every 16384-byte slice
// on its own.
inline std::vector<uint8_t> expected_output(const std::vector<uint8_t>& input, const char* key, int method,
                                            char mode) {
  std::vector<uint8_t> out;
  for (std::size_t at = 0; at < input.size(); at += 16384) {
    std::vector<uint8_t> block(input.begin() + static_cast<std::ptrdiff_t>(at),
                               input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + 16384)));
    literal_cipher::cipher(block, key, method, mode);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

// Lowers the file-size limit of this process for one scope: writes beyond it
// come back short, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace cryptest
