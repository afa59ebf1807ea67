#pragma once
// The scratch directory of the processor tests, and the files they feed it:
// sample bytes and the bytes a file becomes, block by block, under the cipher
// as its definition reads.
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cipher_literal.h"
#include "support/dos_dir.h"

namespace cryptest {

// The shared scratch directory, written and read as bytes.
class ScratchDir : public testsupport::DosScratchDir {
 public:
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const { DosScratchDir::write(name, bytes); }
  std::vector<uint8_t> read(const std::string& name) const { return read_bytes(name); }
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
inline std::vector<uint8_t> expected_output(const std::vector<uint8_t>& input, const char* key, int method, char mode) {
  std::vector<uint8_t> out;
  for (std::size_t at = 0; at < input.size(); at += 16384) {
    std::vector<uint8_t> block(input.begin() + static_cast<std::ptrdiff_t>(at),
                               input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + 16384)));
    literal_cipher::cipher(block, key, method, mode);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

using testsupport::FileSizeLimit;

}  // namespace cryptest
