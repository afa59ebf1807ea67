#pragma once
// What the three steps derive from a key, shared by the steps themselves and
// by the per-key pads that the block cipher keeps.
#include <cstddef>
#include <cstdint>

namespace cipher_detail {

// Step T's segment length: the low four bits of the 16-bit key_sum + L, plus 2.
int segment_length(int16_t sum, std::size_t key_length);

// Writes step S's keystream for the key into ks (room for kMaxKeystreamLength
// bytes) and returns its period P.
std::size_t build_keystream(const char* key, std::size_t key_length, int16_t sum, uint8_t* ks);

// block[i] ^= pattern[i mod period] for i < n.
void xor_repeating(uint8_t* block, std::size_t n, const uint8_t* pattern, std::size_t period);

// Reverses consecutive segments of `segment` bytes; the last takes the rest.
void reverse_in_segments(uint8_t* block, std::size_t n, int segment);

}  // namespace cipher_detail
