// The steps and every method, in every vector version the processor can run,
// against the plain rendering of their definitions: random keys (also with
// characters 0xB0-0xEE, of 1 and 40 characters), random contents and every
// block length up to a few hundred bytes plus the full-block sizes.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cipher_literal.h"
#include "crypt/block_kernels.h"
#include "crypt/cipher.h"
#include "crypt/key_pads.h"
#include "state/method_names.h"

namespace {

using cipher_detail::KernelSet;
using Bytes = std::vector<uint8_t>;

// A key in a heap buffer of exactly its length plus the NUL, so the address
// sanitizer reports any read past its end.
using KeyText = std::vector<char>;

KeyText make_key(std::string_view text) {
  KeyText key(text.begin(), text.end());
  key.push_back('\0');
  return key;
}

std::string describe(const KeyText& key) {
  std::ostringstream text;
  text << "key of " << key.size() - 1 << " bytes:";
  for (std::size_t i = 0; i + 1 < key.size(); ++i) text << ' ' << static_cast<unsigned>(static_cast<uint8_t>(key[i]));
  return text.str();
}

// The characters the key fields admit: 0x20-0x7E and 0xB0-0xEE.
char random_key_char(std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, (0x7E - 0x20 + 1) + (0xEE - 0xB0 + 1) - 1);
  const int at = pick(rng);
  const int code = at <= 0x7E - 0x20 ? 0x20 + at : 0xB0 + at - (0x7E - 0x20 + 1);
  return static_cast<char>(static_cast<uint8_t>(code));
}

KeyText random_key(std::mt19937& rng, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += random_key_char(rng);
  return make_key(text);
}

Bytes random_bytes(std::mt19937& rng, std::size_t n) {
  Bytes bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// Random keys covering every segment length at least twice, both extreme key
// lengths, strongly negative key sums, and any byte value beyond the fields'
// characters.
std::vector<KeyText> test_keys() {
  std::mt19937 rng(7101);
  std::vector<KeyText> keys = {make_key("Keyless"), make_key(std::string(40, '\xB0')),
                               make_key(std::string(40, '\xEE'))};
  std::vector<int> seen(18, 0);
  for (const KeyText& key : keys) ++seen[static_cast<std::size_t>(literal_cipher::segment_length(key.data()))];
  std::uniform_int_distribution<std::size_t> length(1, 40);
  for (int made = 0; made < 200; ++made) {
    const std::size_t chars = made % 3 == 0 ? 1 : made % 3 == 1 ? 40 : length(rng);
    KeyText key = random_key(rng, chars);
    int& count = seen[static_cast<std::size_t>(literal_cipher::segment_length(key.data()))];
    if (count >= 2) continue;
    ++count;
    keys.push_back(std::move(key));
  }
  for (std::size_t s = 2; s <= 17; ++s) EXPECT_GE(seen[s], 2) << "no test key with segment length " << s;
  std::string any_bytes;
  for (int i = 0; i < 40; ++i) any_bytes += static_cast<char>(1 + (i * 97) % 255);
  keys.push_back(make_key(any_bytes));
  keys.push_back(make_key("\xFF"));
  return keys;
}

std::vector<std::size_t> test_lengths() {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  // Around the keystream periods and on to the full block.
  for (std::size_t n : {1009u, 1999u, 2000u, 2001u, 4099u, 16383u, 16384u}) lengths.push_back(n);
  return lengths;
}

std::string first_difference(const Bytes& actual, const Bytes& expected) {
  if (actual.size() != expected.size()) return "sizes differ";
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      return "first difference at byte " + std::to_string(i) + ": " + std::to_string(actual[i]) + " instead of " +
             std::to_string(expected[i]);
    }
  }
  return "";
}

// A block placed at a chosen offset from a 64-byte boundary of memory, with
// canary bytes on both sides to show any write outside it.
class PlacedBlock {
 public:
  PlacedBlock(const Bytes& content, std::size_t misalignment) : size_(content.size()) {
    storage_.assign(content.size() + 3 * kGuard, kCanary);
    const auto after_guard = reinterpret_cast<std::uintptr_t>(storage_.data()) + kGuard;
    offset_ = kGuard + (misalignment + kGuard - after_guard % kGuard) % kGuard;
    std::copy(content.begin(), content.end(), storage_.begin() + static_cast<std::ptrdiff_t>(offset_));
  }
  uint8_t* data() { return storage_.data() + offset_; }
  Bytes content() const {
    const auto begin = storage_.begin() + static_cast<std::ptrdiff_t>(offset_);
    return Bytes(begin, begin + static_cast<std::ptrdiff_t>(size_));
  }
  bool guards_intact() const {
    for (std::size_t i = 0; i < storage_.size(); ++i) {
      if ((i < offset_ || i >= offset_ + size_) && storage_[i] != kCanary) return false;
    }
    return true;
  }

 private:
  static constexpr std::size_t kGuard = 64;
  static constexpr uint8_t kCanary = 0xA5;
  Bytes storage_;
  std::size_t offset_ = 0;
  std::size_t size_;
};

// Pages with an unmapped page on each side, so a block placed against either
// edge faults on any access just outside it, also by the masked vector loads
// the address sanitizer does not see.
class GuardedPages {
 public:
  explicit GuardedPages(std::size_t usable) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    usable_ = (usable + page - 1) / page * page;
    size_ = usable_ + 2 * page;
    void* mapped = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(mapped);
    first_ = base_ + page;
    if (mprotect(first_, usable_, PROT_READ | PROT_WRITE) != 0) first_ = nullptr;
  }
  ~GuardedPages() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  // Null when the pages could not be set up.
  uint8_t* first() const { return first_; }
  uint8_t* end() const { return first_ + usable_; }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* first_ = nullptr;
  std::size_t usable_ = 0;
  std::size_t size_ = 0;
};

Bytes cipher_block_of(Bytes block, const KeyText& key, int method, char mode) {
  cipher_block(block.data(), static_cast<int16_t>(block.size()), key.data(), static_cast<CipherMethod>(method), mode);
  return block;
}

Bytes literal_of(Bytes block, const KeyText& key, int method, char mode) {
  literal_cipher::cipher(block, key.data(), method, mode);
  return block;
}

TEST(CipherSteps, MatchTheirDefinitions) {
  std::mt19937 rng(7102);
  for (const KeyText& key : test_keys()) {
    SCOPED_TRACE(describe(key));
    ASSERT_EQ(key_sum(key.data()), literal_cipher::key_sum(key.data()));
    for (std::size_t n : test_lengths()) {
      SCOPED_TRACE("n = " + std::to_string(n));
      const Bytes input = random_bytes(rng, n);
      const auto count = static_cast<int16_t>(n);
      Bytes x = input, expected_x = input;
      xor_with_key(x.data(), count, key.data());
      literal_cipher::step_x(expected_x, key.data());
      ASSERT_EQ(first_difference(x, expected_x), "") << "step X";
      Bytes s = input, expected_s = input;
      xor_with_keystream(s.data(), count, key.data());
      literal_cipher::step_s(expected_s, key.data());
      ASSERT_EQ(first_difference(s, expected_s), "") << "step S";
      Bytes t = input, expected_t = input;
      reverse_segments(t.data(), count, key.data());
      literal_cipher::step_t(expected_t, key.data());
      ASSERT_EQ(first_difference(t, expected_t), "") << "step T";
    }
  }
}

// Runs a test once per vector version, skipping those this processor lacks.
class CipherBlockKernels : public ::testing::TestWithParam<KernelSet> {
 protected:
  void SetUp() override {
    if (!cipher_detail::kernel_set_supported(GetParam())) GTEST_SKIP() << "not supported by this processor";
    saved_ = cipher_detail::active_kernel_set();
    ASSERT_TRUE(cipher_detail::use_kernel_set(GetParam()));
  }
  void TearDown() override { cipher_detail::use_kernel_set(saved_); }

 private:
  KernelSet saved_ = KernelSet::portable;
};

TEST_P(CipherBlockKernels, EveryMethodAndModeMatchesTheSteps) {
  std::mt19937 rng(7103);
  // Each key goes through all lengths in a row, so after the first block the
  // key's cached pads are used.
  for (const KeyText& key : test_keys()) {
    SCOPED_TRACE(describe(key));
    for (std::size_t n : test_lengths()) {
      const Bytes input = random_bytes(rng, n);
      for (int method = 1; method <= kMethodCount; ++method) {
        for (char mode : {'E', 'D'}) {
          ASSERT_EQ(first_difference(cipher_block_of(input, key, method, mode), literal_of(input, key, method, mode)),
                    "")
              << "n = " << n << ", method " << method << ", mode " << mode;
        }
      }
    }
  }
}

TEST_P(CipherBlockKernels, CachedKeysNeverStandInForOthers) {
  // Keys that share a prefix, a length, a key sum (anagrams) or everything but
  // the last character, used in turns of fewer and of more keys than the cache
  // holds, and with repeats.
  const std::vector<KeyText> keys = {make_key("AB"),         make_key("ABC"),        make_key("BA"),
                                     make_key("secret key"), make_key("secret kez"), make_key("ABD"),
                                     make_key("\xB0\xB0N")};
  static_assert(cipher_detail::kKeyPadCacheEntries < 7);
  const std::vector<std::size_t> order = {0, 0, 1, 0, 1, 2, 2, 0, 3, 4, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6, 6, 5, 1, 0};
  std::mt19937 rng(7104);
  const Bytes input = random_bytes(rng, 16384);
  for (std::size_t turn = 0; turn < order.size(); ++turn) {
    const KeyText& key = keys[order[turn]];
    for (int method = 1; method <= kMethodCount; ++method) {
      for (char mode : {'E', 'D'}) {
        ASSERT_EQ(first_difference(cipher_block_of(input, key, method, mode), literal_of(input, key, method, mode)), "")
            << "turn " << turn << ", " << describe(key) << ", method " << method << ", mode " << mode;
      }
    }
  }
}

TEST_P(CipherBlockKernels, EveryPlacementInMemoryGivesTheSameBytes) {
  // The vector loops start differently depending on where the block lies
  // relative to a 64-byte boundary, and step X's loop differently for each
  // key length: every offset, lengths around the vector widths, every key
  // length and every segment length. The cached pads move with the block.
  std::mt19937 rng(7105);
  std::vector<KeyText> keys;
  std::vector<bool> segment_seen(18, false);
  for (std::size_t length = 1; length <= 40; ++length) {
    keys.push_back(random_key(rng, length));
    segment_seen[static_cast<std::size_t>(literal_cipher::segment_length(keys.back().data()))] = true;
  }
  for (char c = 'A'; c < 'A' + 16; ++c) {
    const KeyText key = make_key(std::string(1, c));
    if (!segment_seen[static_cast<std::size_t>(literal_cipher::segment_length(key.data()))]) keys.push_back(key);
  }
  const std::vector<std::size_t> lengths = {1,   17,  63,  64,  65,  79,  80,  81,  127,  128,   129,  175,
                                            176, 177, 191, 192, 193, 255, 256, 257, 2560, 16383, 16384};
  for (std::size_t misalignment = 0; misalignment < 64; ++misalignment) {
    for (std::size_t n : lengths) {
      const Bytes input = random_bytes(rng, n);
      const KeyText& key = keys[(misalignment * 7 + n) % keys.size()];
      for (int method = 1; method <= kMethodCount; ++method) {
        for (char mode : {'E', 'D'}) {
          PlacedBlock block(input, misalignment);
          cipher_block(block.data(), static_cast<int16_t>(n), key.data(), static_cast<CipherMethod>(method), mode);
          ASSERT_TRUE(block.guards_intact()) << "offset " << misalignment << ", n = " << n << ", method " << method;
          ASSERT_EQ(first_difference(block.content(), literal_of(input, key, method, mode)), "")
              << "offset " << misalignment << ", n = " << n << ", " << describe(key) << ", method " << method
              << ", mode " << mode;
        }
      }
    }
  }
}

TEST_P(CipherBlockKernels, BlocksBesideUnmappedPagesTouchNothingOutside) {
  // A block that starts right after an unmapped page, and one that ends right
  // before one (which puts its start at every offset from a 64-byte boundary
  // in turn), for every segment length.
  const GuardedPages pages(kCipherBlockBytes);
  ASSERT_NE(pages.first(), nullptr);
  std::mt19937 rng(7106);
  std::vector<KeyText> keys;
  std::vector<bool> segment_seen(18, false);
  std::uniform_int_distribution<std::size_t> key_length(1, 40);
  while (keys.size() < 16) {
    KeyText key = random_key(rng, key_length(rng));
    const auto segment = static_cast<std::size_t>(literal_cipher::segment_length(key.data()));
    if (segment_seen[segment]) continue;
    segment_seen[segment] = true;
    keys.push_back(std::move(key));
  }
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (std::size_t n : {16383u, 16384u}) lengths.push_back(n);
  for (std::size_t n : lengths) {
    const Bytes input = random_bytes(rng, n);
    const KeyText& key = keys[n % keys.size()];
    for (int method = 1; method <= kMethodCount; ++method) {
      for (char mode : {'E', 'D'}) {
        const Bytes expected = literal_of(input, key, method, mode);
        for (uint8_t* block : {pages.first(), pages.end() - n}) {
          std::copy(input.begin(), input.end(), block);
          cipher_block(block, static_cast<int16_t>(n), key.data(), static_cast<CipherMethod>(method), mode);
          ASSERT_EQ(first_difference(Bytes(block, block + n), expected), "")
              << (block == pages.first() ? "at the start" : "at the end") << ", n = " << n << ", " << describe(key)
              << ", method " << method << ", mode " << mode;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllVersions, CipherBlockKernels,
                         ::testing::Values(KernelSet::portable, KernelSet::avx2, KernelSet::avx512vbmi),
                         [](const ::testing::TestParamInfo<KernelSet>& version) {
                           switch (version.param) {
                             case KernelSet::portable: return std::string("portable");
                             case KernelSet::avx2: return std::string("avx2");
                             case KernelSet::avx512vbmi: return std::string("avx512vbmi");
                           }
                           return std::string("unknown");
                         });

}  // namespace
