#pragma once
// Everything the block cipher needs from a key, worked out once per key for a
// whole block: each step's XOR bytes laid out over 16384 bytes ("pads"), and
// step T's segment length. The file processor ciphers block after block with
// one key, so a few recently used keys are kept.
#include <array>
#include <cstddef>
#include <cstdint>

#include "crypt/cipher.h"

namespace cipher_detail {

inline constexpr std::size_t kPadBytes = kCipherBlockBytes;
inline constexpr std::size_t kPadAlignment = 64;

enum PadKind : std::size_t {
  key_pad,              // step X: key[i mod L]
  stream_pad,           // step S: ks[i mod P]
  both_pad,             // steps X and S together
  stream_pad_reversed,  // the two pads above after step T over a full block:
  both_pad_reversed,    // XOR and reverse equals reverse and XOR the reversed pad
  kPadKinds
};

struct KeyPads {
  std::array<char, kMaxKeyChars + 1> key;  // the full key text, NUL-terminated
  std::size_t length;                      // L
  int segment;                             // step T's S
  // Each pad starts this many bytes past a 64-byte boundary, the same as the
  // block it was last used with, so that the vector loops meet both at the
  // same alignment.
  std::size_t placement;
  alignas(kPadAlignment) std::array<std::array<uint8_t, kPadBytes + kPadAlignment>, kPadKinds> storage;

  const uint8_t* pad(PadKind kind) const { return storage[kind].data() + placement; }
  uint8_t* pad(PadKind kind) { return storage[kind].data() + placement; }
};
// Every pad's storage starts on a 64-byte boundary, so `placement` alone
// decides the pads' alignment.
static_assert(sizeof(KeyPads::storage[0]) % kPadAlignment == 0);
static_assert(alignof(KeyPads) == kPadAlignment);

// Fills `pads` for a key of 1 to kMaxKeyChars characters, placed `placement`
// (0 to 63) bytes past a 64-byte boundary.
void build_key_pads(KeyPads& pads, const char* key, std::size_t length, std::size_t placement);

// How many keys the cache keeps (per thread).
inline constexpr std::size_t kKeyPadCacheEntries = 4;

// The pads for a key of 1 to kMaxKeyChars characters, placed `placement`
// bytes past a 64-byte boundary: from the calling thread's cache (matched on
// the full key text, and moved if placed otherwise) or built afresh, replacing
// the least recently used key. Null when no memory can be had for them.
const KeyPads* key_pads_for(const char* key, std::size_t length, std::size_t placement);

// Clears and frees the calling thread's cache.
void forget_key_pads() noexcept;

}  // namespace cipher_detail
