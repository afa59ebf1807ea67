// The per-key pads and the small cache that keeps them.
#include "crypt/key_pads.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "crypt/key_schedule.h"
#include "crypt/keystream_table.h"
#include "platform/host/secret_text.h"

namespace cipher_detail {
namespace {

// Repeats pattern[0, period) over the whole pad.
void fill_repeating(uint8_t* pad, const uint8_t* pattern, std::size_t period) {
  // The first copy is at most one period; a period longer than the pad leaves the pad holding only
  // the pattern's start.
  std::size_t filled = std::min(period, kPadBytes);
  std::memcpy(pad, pattern, filled);
  // Doubling the copied run keeps it a whole number of periods.
  while (filled < kPadBytes) {
    // Each pass copies from the pad's start, capped at what is left: with a period of 3 the run
    // grows 3, 6, 12, 24 until the pad is full, and the last copy may end mid-period.
    const std::size_t count = std::min(filled, kPadBytes - filled);
    std::memcpy(pad + filled, pad, count);
    filled += count;
  }
}

// Every pad is moved from its old offset to `placement` inside its storage. memmove is used
// because the old and new ranges may overlap.
void place_pads(KeyPads& pads, std::size_t placement) {
  if (pads.placement == placement) return;
  for (auto& storage : pads.storage)
    std::memmove(storage.data() + placement, storage.data() + pads.placement, kPadBytes);
  pads.placement = placement;
}

struct CacheSlot {
  std::unique_ptr<KeyPads> pads;
  uint64_t last_use = 0;
};

// Least-recently-used eviction: `clock` rises on each lookup, so a used slot has a `last_use` of 1
// or more, and an empty slot keeps 0.
struct KeyPadCache {
  std::array<CacheSlot, kKeyPadCacheEntries> slots;
  uint64_t clock = 0;

  KeyPadCache() = default;
  KeyPadCache(const KeyPadCache&) = delete;
  KeyPadCache& operator=(const KeyPadCache&) = delete;
  ~KeyPadCache() { forget(); }

  // The keys and their pads are cleared before their memory is given back.
  void forget() noexcept {
    for (CacheSlot& slot : slots) {
      if (slot.pads != nullptr) host::secure_clear(slot.pads.get(), sizeof(KeyPads));
      slot.pads.reset();
      slot.last_use = 0;
    }
  }
};

// One cache per thread, so concurrent callers never share an entry.
KeyPadCache& thread_cache() {
  thread_local KeyPadCache cache;
  return cache;
}

// Lengths are compared first, so a key differing only in length is never matched by its prefix.
bool holds_key(const CacheSlot& slot, const char* key, std::size_t length) {
  return slot.pads != nullptr && slot.pads->length == length && std::memcmp(slot.pads->key.data(), key, length) == 0;
}

}  // namespace

// The key is stored zero-filled past `length`. both_pad is key_pad XOR stream_pad, and each
// reversed pad is a copy reversed within runs of `segment` bytes. The keystream's stack copy is
// cleared once the pads hold it.
void build_key_pads(KeyPads& pads, const char* key, std::size_t length, std::size_t placement) {
  const int16_t sum = key_sum(key);
  pads.key.fill('\0');
  std::memcpy(pads.key.data(), key, length);
  pads.length = length;
  pads.segment = segment_length(sum, length);
  pads.placement = placement;

  fill_repeating(pads.pad(key_pad), reinterpret_cast<const uint8_t*>(key), length);
  std::array<uint8_t, kMaxKeystreamLength> ks;
  fill_repeating(pads.pad(stream_pad), ks.data(), build_keystream(key, length, sum, ks.data()));
  for (std::size_t i = 0; i < kPadBytes; ++i) {
    pads.pad(both_pad)[i] = static_cast<uint8_t>(pads.pad(key_pad)[i] ^ pads.pad(stream_pad)[i]);
  }
  host::secure_clear(ks.data(), ks.size());
  for (auto [from, to] : {std::pair{stream_pad, stream_pad_reversed}, std::pair{both_pad, both_pad_reversed}}) {
    std::memcpy(pads.pad(to), pads.pad(from), kPadBytes);
    reverse_in_segments(pads.pad(to), kPadBytes, pads.segment);
  }
}

// A hit reuses its slot, and only the placement may change. The returned pads stay valid until
// this thread evicts that slot or forgets its keys.
const KeyPads* key_pads_for(const char* key, std::size_t length, std::size_t placement) {
  KeyPadCache& cache = thread_cache();
  ++cache.clock;
  for (CacheSlot& slot : cache.slots) {
    if (holds_key(slot, key, length)) {
      slot.last_use = cache.clock;
      place_pads(*slot.pads, placement);
      return slot.pads.get();
    }
  }
  // An empty slot, with last_use 0, is taken before any used one; on ties min_element picks the
  // first slot.
  CacheSlot& victim = *std::min_element(cache.slots.begin(), cache.slots.end(),
                                        [](const CacheSlot& a, const CacheSlot& b) { return a.last_use < b.last_use; });
  // A reused slot keeps its memory; only a first use allocates, and only that can fail with
  // nullptr.
  if (victim.pads == nullptr) {
    try {
      victim.pads = std::make_unique_for_overwrite<KeyPads>();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  build_key_pads(*victim.pads, key, length, placement);
  victim.last_use = cache.clock;
  return victim.pads.get();
}

// Only the calling thread's cache is cleared.
void forget_key_pads() noexcept { thread_cache().forget(); }

}  // namespace cipher_detail

void cipher_forget_keys() noexcept { cipher_detail::forget_key_pads(); }
