// The five methods. A block of up to 16384 bytes under a key of up to 40
// characters is ciphered with the key's cached pads and the vector loops;
// anything else goes through the three steps one after another.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "crypt/block_kernels.h"
#include "crypt/cipher.h"
#include "crypt/key_pads.h"
#include "state/method_names.h"

// Step X's pad repeats with the key, short enough for the short-period loop.
static_assert(kMaxKeyChars <= cipher_detail::kMaxShortPeriod);

namespace {

using Step = void (*)(uint8_t*, int16_t, const char*);

struct MethodSteps {
  std::array<Step, 3> steps;
  std::size_t count;
};

// Each method's steps in encryption order; decryption runs them backwards.
constexpr std::array<MethodSteps, kMethodCount> kMethodSteps = {{
    {{xor_with_key}, 1},
    {{reverse_segments}, 1},
    {{xor_with_keystream}, 1},
    {{xor_with_keystream, reverse_segments}, 2},
    {{xor_with_key, xor_with_keystream, reverse_segments}, 3},
}};

void cipher_by_steps(uint8_t* block, int16_t n, const char* key, const MethodSteps& method, bool encrypt) {
  for (std::size_t i = 0; i < method.count; ++i) {
    const Step step = method.steps[encrypt ? i : method.count - 1 - i];
    step(block, n, key);
  }
}

// XOR with `pad`, then step T. `reversed_pad` is the pad after step T over a
// full block, which matches it on every whole segment; the short last segment
// is done by hand.
void xor_then_reverse(uint8_t* block, std::size_t n, int segment, const uint8_t* pad, const uint8_t* reversed_pad) {
  cipher_detail::active_block_kernels().reverse_whole_segments(block, n, segment, reversed_pad);
  const std::size_t tail = n / static_cast<std::size_t>(segment) * static_cast<std::size_t>(segment);
  for (std::size_t i = tail; i < n; ++i) block[i] = static_cast<uint8_t>(block[i] ^ pad[i]);
  std::reverse(block + tail, block + n);
}

// Step T, then XOR with `pad` (no XOR when it is null).
void reverse_then_xor(uint8_t* block, std::size_t n, int segment, const uint8_t* pad) {
  cipher_detail::active_block_kernels().reverse_whole_segments(block, n, segment, pad);
  const std::size_t tail = n / static_cast<std::size_t>(segment) * static_cast<std::size_t>(segment);
  std::reverse(block + tail, block + n);
  if (pad == nullptr) return;
  for (std::size_t i = tail; i < n; ++i) block[i] = static_cast<uint8_t>(block[i] ^ pad[i]);
}

void cipher_by_pads(uint8_t* block, std::size_t n, const cipher_detail::KeyPads& pads, CipherMethod method,
                    bool encrypt) {
  using namespace cipher_detail;
  const BlockKernels& kernels = active_block_kernels();
  switch (method) {
    case 1: kernels.xor_short_period_pad(block, pads.pad(key_pad), n, pads.length); break;
    case 2: reverse_then_xor(block, n, pads.segment, nullptr); break;
    case 3: kernels.xor_pad(block, pads.pad(stream_pad), n); break;
    case 4:
      if (encrypt) {
        xor_then_reverse(block, n, pads.segment, pads.pad(stream_pad), pads.pad(stream_pad_reversed));
      } else {
        reverse_then_xor(block, n, pads.segment, pads.pad(stream_pad));
      }
      break;
    case 5:
      // Steps X and S are both XORs, so they are applied together.
      if (encrypt) {
        xor_then_reverse(block, n, pads.segment, pads.pad(both_pad), pads.pad(both_pad_reversed));
      } else {
        reverse_then_xor(block, n, pads.segment, pads.pad(both_pad));
      }
      break;
    default: break;
  }
}

}  // namespace

void cipher_block(uint8_t* block, int16_t n, const char* key, CipherMethod method, WorkMode mode) {
  // A method number outside 1 to 5 copies the data unchanged. An empty key is
  // never passed by the program; it leaves the block unchanged too rather than
  // taking key positions modulo 0.
  if (block == nullptr || key == nullptr || n <= 0 || method < 1 || method > kMethodCount || key[0] == '\0') return;
  const bool encrypt = mode == 'E';
  const std::size_t length = std::strlen(key);
  if (n <= kCipherBlockBytes && length <= kMaxKeyChars) {
    const std::size_t placement = reinterpret_cast<std::uintptr_t>(block) % cipher_detail::kPadAlignment;
    if (const cipher_detail::KeyPads* pads = cipher_detail::key_pads_for(key, length, placement)) {
      cipher_by_pads(block, static_cast<std::size_t>(n), *pads, method, encrypt);
      return;
    }
  }
  // A longer block or key than the pads cover, or no memory for the pads: the
  // steps themselves give the same bytes without taking any memory.
  cipher_by_steps(block, n, key, kMethodSteps[static_cast<std::size_t>(method - 1)], encrypt);
}
