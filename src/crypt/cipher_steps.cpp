// The three elementary steps, computed directly from the key on every call.
// They keep no state; the block cipher uses them for blocks and keys beyond the
// sizes its cached pads cover.
#include <algorithm>
#include <array>
#include <cstring>

#include "crypt/cipher.h"
#include "crypt/key_schedule.h"
#include "crypt/keystream_table.h"
#include "platform/host/secret_text.h"

namespace cipher_detail {

int segment_length(int16_t sum, std::size_t key_length) {
  // Unsigned arithmetic keeps the low four bits of the two's-complement sum,
  // so a negative key sum still gives 2 to 17 (-79 gives 3).
  const unsigned low_bits = (static_cast<unsigned>(sum) + static_cast<unsigned>(key_length)) & 15u;
  return static_cast<int>(low_bits) + 2;
}

std::size_t build_keystream(const char* key, std::size_t key_length, int16_t sum, uint8_t* ks) {
  const std::size_t period = KeystreamLengthTable[keystream_table_index(sum)];
  auto acc = static_cast<uint8_t>(sum);
  std::size_t k = 0;
  for (std::size_t j = 0; j < period; ++j) {
    const auto key_byte = static_cast<uint8_t>(key[k]);
    acc = static_cast<uint8_t>(acc + key_byte);
    ks[j] = static_cast<uint8_t>(acc ^ key_byte);
    if (++k == key_length) k = 0;
  }
  return period;
}

void xor_repeating(uint8_t* block, std::size_t n, const uint8_t* pattern, std::size_t period) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    block[i] = static_cast<uint8_t>(block[i] ^ pattern[k]);
    if (++k == period) k = 0;
  }
}

void reverse_in_segments(uint8_t* block, std::size_t n, int segment) {
  const auto step = static_cast<std::size_t>(segment);
  for (std::size_t start = 0; start < n; start += step) {
    std::reverse(block + start, block + std::min(start + step, n));
  }
}

}  // namespace cipher_detail

namespace {

// The key's length, or 0 for a missing key. An empty key would make the key
// positions "modulo 0"; the steps leave the block unchanged for it instead
// (the program always passes at least one character).
std::size_t usable_key_length(const char* key) { return key == nullptr ? 0 : std::strlen(key); }

bool has_bytes(const uint8_t* block, int16_t n) { return block != nullptr && n > 0; }

}  // namespace

int16_t key_sum(const char* key) {
  int16_t sum = 0;
  if (key == nullptr) return sum;
  for (const char* c = key; *c != '\0'; ++c) {
    sum = static_cast<int16_t>(sum + static_cast<int8_t>(static_cast<uint8_t>(*c)));
  }
  return sum;
}

void xor_with_key(uint8_t* block, int16_t n, const char* key) {
  const std::size_t length = usable_key_length(key);
  if (!has_bytes(block, n) || length == 0) return;
  cipher_detail::xor_repeating(block, static_cast<std::size_t>(n), reinterpret_cast<const uint8_t*>(key), length);
}

void xor_with_keystream(uint8_t* block, int16_t n, const char* key) {
  const std::size_t length = usable_key_length(key);
  if (!has_bytes(block, n) || length == 0) return;
  std::array<uint8_t, kMaxKeystreamLength> ks;
  const std::size_t period = cipher_detail::build_keystream(key, length, key_sum(key), ks.data());
  cipher_detail::xor_repeating(block, static_cast<std::size_t>(n), ks.data(), period);
  host::secure_clear(ks.data(), ks.size());
}

void reverse_segments(uint8_t* block, int16_t n, const char* key) {
  const std::size_t length = usable_key_length(key);
  if (!has_bytes(block, n) || length == 0) return;
  cipher_detail::reverse_in_segments(block, static_cast<std::size_t>(n),
                                     cipher_detail::segment_length(key_sum(key), length));
}
