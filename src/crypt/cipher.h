#pragma once
// The cipher core: three key-driven steps, each its own inverse, and the five
// methods built from them. Every call transforms one block in place and keeps
// nothing from earlier blocks, so each block of a file stands on its own.
#include <cstdint>

// The method number, 1 to 5; any other number leaves the data unchanged.
using CipherMethod = int16_t;
// 'E' encrypts; any other letter runs the steps in the decryption order.
using WorkMode = char;

// The largest block the file processor hands over, and the longest key.
inline constexpr int16_t kCipherBlockBytes = 16384;
inline constexpr int kMaxKeyChars = 40;

// The key's bytes summed as signed 8-bit values in a signed 16-bit total
// (characters 0x80-0xFF count as their value minus 256).
int16_t key_sum(const char* key);

// Step X: block[i] ^= key[i mod L].
void xor_with_key(uint8_t* block, int16_t n, const char* key);
// Step S: XOR with a keystream of period P taken from the key sum, restarting
// at the first byte of the block.
void xor_with_keystream(uint8_t* block, int16_t n, const char* key);
// Step T: reverse the bytes inside consecutive segments of S = 2 to 17 bytes;
// the last segment takes what remains.
void reverse_segments(uint8_t* block, int16_t n, const char* key);

// Applies the method's steps to the block in the order the mode selects:
//   1 X | 2 T | 3 S | 4 S,T (decrypt T,S) | 5 X,S,T (decrypt T,S,X).
// The key is a NUL-terminated text of 1 to 40 bytes; blocks hold 0 to 16384
// bytes. Outside those limits it still touches only the block and the key: a
// negative n or an empty key leaves the block as it is, and a longer block or
// key goes through the same steps.
void cipher_block(uint8_t* block, int16_t n, const char* key, CipherMethod method, WorkMode mode);

// The cipher keeps what it works out from the last few keys, for speed. This
// clears all of it (the key texts too) on the calling thread; a command that
// is done with its key calls it.
void cipher_forget_keys() noexcept;
