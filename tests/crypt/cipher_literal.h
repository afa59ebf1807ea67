/*
 * Reference versions of three block steps. X XORs each byte with the repeated key, S XORs with a
 * keystream whose length comes from KeystreamLengthTable at an index taken from the key sum, and T
 * reverses the block in segments whose length comes from the key sum and key length. cipher looks
 * up a method's step letters and runs them in order, or backwards for any mode but 'E'. Every step
 * starts again at block position 0.
 */
#pragma once
// The cipher steps written out as plainly as their definitions, one line of
// the definition at a time, as the yardstick for the real implementation.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crypt/keystream_table.h"

namespace literal_cipher {

inline int16_t key_sum(const char* key) {
  int16_t s = 0;
  // Each character counts as a signed char and the total wraps as int16_t, so "\xB0" adds -80.
  for (std::size_t i = 0; key[i] != '\0'; ++i) s = static_cast<int16_t>(s + static_cast<signed char>(key[i]));
  return s;
}

// Step X.
inline void step_x(std::vector<uint8_t>& block, const char* key) {
  const std::size_t L = std::strlen(key);
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<uint8_t>(block[i] ^ static_cast<uint8_t>(key[i % L]));
}

// Step S.
inline std::vector<uint8_t> keystream(const char* key) {
  const std::size_t L = std::strlen(key);
  const int16_t s = key_sum(key);
  int index = s % 50;
  // The C++ remainder keeps the dividend's sign: a sum of -18 gives -18, which becomes 32 here.
  if (index < 0) index += 50;
  const std::size_t P = KeystreamLengthTable[static_cast<std::size_t>(index)];
  std::vector<uint8_t> ks(P);
  unsigned acc = static_cast<uint16_t>(s) & 0xFFu;
  for (std::size_t j = 0; j < P; ++j) {
    const unsigned k = static_cast<uint8_t>(key[j % L]);
    // acc starts from the low byte of the sum. For key "A" that is 65; j = 0 makes acc 130 and the
    // byte 130 ^ 65 = 195.
    acc = (acc + k) % 256;
    ks[j] = static_cast<uint8_t>(acc ^ k);
  }
  return ks;
}

inline void step_s(std::vector<uint8_t>& block, const char* key) {
  const std::vector<uint8_t> ks = keystream(key);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(block[i] ^ ks[i % ks.size()]);
}

// Step T.
inline int segment_length(const char* key) {
  const auto sum_and_length = static_cast<int16_t>(key_sum(key) + static_cast<int>(std::strlen(key)));
  return (static_cast<uint16_t>(sum_and_length) & 15) + 2;
}

inline void step_t(std::vector<uint8_t>& block, const char* key) {
  const auto S = static_cast<std::size_t>(segment_length(key));
  // Reads come from this copy, since writing in place would overwrite bytes not yet moved.
  const std::vector<uint8_t> scratch = block;
  for (std::size_t start = 0; start < block.size(); start += S) {
    // The last segment may be shorter: 10 bytes with S = 4 give segments of 4, 4 and 2.
    const std::size_t len = std::min(S, block.size() - start);
    for (std::size_t j = 0; j < len; ++j) block[start + j] = scratch[start + len - 1 - j];
  }
}

// The methods, steps in encryption order; decryption takes them backwards,
// and an unknown method has no steps.
inline std::string method_steps(int method) {
  switch (method) {
    case 1: return "X";
    case 2: return "T";
    case 3: return "S";
    case 4: return "ST";
    case 5: return "XST";
    default: return "";
  }
}

inline void cipher(std::vector<uint8_t>& block, const char* key, int method, char mode) {
  std::string steps = method_steps(method);
  if (mode != 'E') std::reverse(steps.begin(), steps.end());
  for (char step : steps) {
    if (step == 'X') step_x(block, key);
    if (step == 'S') step_s(block, key);
    if (step == 'T') step_t(block, key);
  }
}

}  // namespace literal_cipher
