#pragma once
// A look at what a decrypt wrote, to say when it was probably decrypted with
// the wrong key or method. The file format has no header and no key check,
// so a wrong key gives noise without a word; but the output of a right key is
// the user's file again, and a file is rarely noise: it reads as text, opens
// as a known file type, or has the structure of data. The check reads only
// the first bytes of the output (a bounded sample), never the whole file.
#include <cstddef>
#include <cstdint>

#include "crypt/cipher.h"

// The sample: the output's first four blocks.
inline constexpr std::size_t kDecryptSampleBytes = 4 * static_cast<std::size_t>(kCipherBlockBytes);

enum class DecryptVerdict : uint8_t {
  plausible,    // reads as text or a known file type, or is data the decrypt put in order
  cannot_tell,  // looks like random bytes, as random or compressed data decrypts under any key
  suspect,      // looks like a wrong key or method
};

// Why the verdict, for tests and measurements.
enum class DecryptSign : uint8_t {
  none,
  other_method,      // the same key under another method gives text or a known file type
  one_key_position,  // one position of the key damages every byte at that place
  other_segments,    // another segment length orders the bytes far better (transposition)
  structured_noise,  // neither text nor a known type, and no more ordered than the source
  hidden_structure,  // random-looking, but the data under it is structured
};

struct DecryptCheck {
  DecryptVerdict verdict = DecryptVerdict::plausible;
  DecryptSign sign = DecryptSign::none;
};

// Looks at the first `size` bytes of a decrypt's output (at most
// kDecryptSampleBytes are read; pass the whole output when it is shorter)
// decrypted with `key` (1 to 40 characters) and `method` (1 to 5).
DecryptCheck check_decrypt_output(const uint8_t* sample, std::size_t size, const char* key, CipherMethod method);

// The verdict alone: true when the note is due.
inline bool decrypt_looks_wrong(const uint8_t* sample, std::size_t size, const char* key, CipherMethod method) {
  return check_decrypt_output(sample, size, key, method).verdict == DecryptVerdict::suspect;
}
