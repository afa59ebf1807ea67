// Properties of the methods that follow from their definitions and that a
// faulty implementation tends to break: which methods undo themselves, where
// segments are cut, what the key sum does with characters above 0x7F, and
// that out-of-range arguments leave memory alone.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "cipher_literal.h"
#include "crypt/cipher.h"
#include "crypt/keystream_table.h"
#include "state/method_names.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Same seed, same bytes, so every run and every failure message can be reproduced.
Bytes random_block(uint32_t seed, std::size_t n = 16384) {
  std::mt19937 rng(seed);
  Bytes bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

Bytes counting(std::size_t n) {
  Bytes bytes(n);
  // Values 0, 1, 2 and on, wrapping after 255, so each output byte shows which input position it
  // came from.
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

// Works on a copy; the size is cast to int16_t, which holds every size used here up to 32767.
Bytes ciphered(Bytes block, const char* key, CipherMethod method, WorkMode mode) {
  cipher_block(block.data(), static_cast<int16_t>(block.size()), key, method, mode);
  return block;
}

Bytes segments_reversed(Bytes block, const char* key) {
  reverse_segments(block.data(), static_cast<int16_t>(block.size()), key);
  return block;
}

// The last two keys hold characters above 0x7F, so their key sums take in negative values; the
// last is 40 characters long.
const char* const kKeys[] = {"Keyless", "x", "\xB0\xB0N", "An \xE9lan of forty characters, exactly 40."};

TEST(CipherMethods, OneToThreeUndoThemselvesAndDecryptAsTheyEncrypt) {
  const Bytes plain = random_block(1);
  for (const char* key : kKeys) {
    for (CipherMethod method = 1; method <= 3; ++method) {
      const Bytes once = ciphered(plain, key, method, 'E');
      EXPECT_NE(once, plain) << "method " << method << " key " << key;
      // X, T and S each undo themselves, so a second encryption restores the block, and with a
      // single step the direction makes no difference.
      EXPECT_EQ(ciphered(once, key, method, 'E'), plain) << "method " << method << " key " << key;
      EXPECT_EQ(ciphered(plain, key, method, 'D'), once) << "method " << method << " key " << key;
    }
  }
}

TEST(CipherMethods, FourAndFiveNeedTheReverseOrderToDecrypt) {
  for (std::size_t n : {16384u, 1000u, 37u}) {
    const Bytes plain = random_block(2, n);
    for (const char* key : kKeys) {
      for (CipherMethod method : {CipherMethod{4}, CipherMethod{5}}) {
        const Bytes secret = ciphered(plain, key, method, 'E');
        // Each step is its own inverse, so running them backwards undoes them; running them
        // forwards again does not, as the steps do not commute. The 37-byte block ends in a short
        // segment.
        EXPECT_EQ(ciphered(secret, key, method, 'D'), plain) << "method " << method << " key " << key;
        EXPECT_NE(ciphered(secret, key, method, 'E'), plain) << "method " << method << " key " << key;
      }
    }
  }
}

TEST(CipherMethods, EveryModeLetterButCapitalEDecrypts) {
  const Bytes plain = random_block(3, 5000);
  for (CipherMethod method = 1; method <= kMethodCount; ++method) {
    const Bytes decrypted = ciphered(plain, "Keyless", method, 'D');
    // Only capital 'E' keeps the encryption order; lower case, other letters and NUL all give the
    // same result as 'D'.
    for (WorkMode mode : {'e', 'd', 'X', '\0'}) EXPECT_EQ(ciphered(plain, "Keyless", method, mode), decrypted) << mode;
  }
}

TEST(CipherMethods, UnknownMethodsAndEmptyBlocksChangeNothing) {
  const Bytes plain = random_block(4, 3000);
  // All of these fall outside 1 to 5, the only methods the reference gives steps for.
  for (int method : {0, 6, -1, 32767, -32768}) {
    EXPECT_EQ(ciphered(plain, "Keyless", static_cast<CipherMethod>(method), 'E'), plain) << method;
    EXPECT_EQ(ciphered(plain, "Keyless", static_cast<CipherMethod>(method), 'D'), plain) << method;
  }
  // The byte lies just past the zero-length block and must not be touched.
  std::array<uint8_t, 1> one = {0x5A};
  for (CipherMethod method = 1; method <= kMethodCount; ++method) {
    for (WorkMode mode : {'E', 'D'}) {
      cipher_block(one.data(), 0, "Keyless", method, mode);
      EXPECT_EQ(one[0], 0x5A);
    }
  }
}

TEST(CipherMethods, BlocksAreCipheredIndependently) {
  // The keystream, key and segments restart with every block, so equal blocks
  // of one file give equal output, whatever came before.
  const Bytes block = random_block(5);
  for (CipherMethod method = 1; method <= kMethodCount; ++method) {
    const Bytes first = ciphered(block, "Keyless", method, 'E');
    // Ciphering another block in between must carry no state into the next call.
    ciphered(random_block(6, 777), "Keyless", method, 'E');
    EXPECT_EQ(ciphered(block, "Keyless", method, 'E'), first) << method;
  }
}

TEST(ReverseSegments, CutsTheBlockIntoSegmentsOfTheKeysLength) {
  // "A": 65 + 1 = 66, low four bits 2, so S = 4. "B": S = 5.
  // "\xB0": -80 + 1 = -79, low four bits 1, so S = 3; "\xB0\xB0N" likewise.
  struct Case {
    const char* key;
    std::size_t n;
    Bytes expected;
  };
  const Case cases[] = {
      {"A", 10, {3, 2, 1, 0, 7, 6, 5, 4, 9, 8}},
      {"B", 10, {4, 3, 2, 1, 0, 9, 8, 7, 6, 5}},
      {"A", 3, {2, 1, 0}},
      {"A", 1, {0}},
      {"\xB0", 8, {2, 1, 0, 5, 4, 3, 7, 6}},
      {"\xB0\xB0N", 7, {2, 1, 0, 5, 4, 3, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(segments_reversed(counting(c.n), c.key), c.expected) << c.key << " n = " << c.n;
    // Method 2 is step T alone, so the whole cipher must cut the same segments as
    // reverse_segments.
    EXPECT_EQ(ciphered(counting(c.n), c.key, 2, 'E'), c.expected) << c.key << " n = " << c.n;
  }
}

TEST(ReverseSegments, DependsOnTheKeyOnlyThroughTheSegmentLength) {
  // "A", "Q" and "((" all give S = 4 ("((" is 40 + 40 + 2 = 82); "B" gives 5.
  const Bytes plain = random_block(7);
  const Bytes by_a = ciphered(plain, "A", 2, 'E');
  EXPECT_EQ(ciphered(plain, "Q", 2, 'E'), by_a);
  EXPECT_EQ(ciphered(plain, "((", 2, 'E'), by_a);
  EXPECT_NE(ciphered(plain, "B", 2, 'E'), by_a);
}

TEST(KeySum, CountsHighCharactersAsNegative) {
  EXPECT_EQ(key_sum("A"), 65);
  EXPECT_EQ(key_sum("\xB0"), -80);
  EXPECT_EQ(key_sum("\xEE"), -18);
  // -80 + 80 = 0; forty 0x7E give 40 * 126 = 5040 and forty 0xB0 give 40 * -80 = -3200, both
  // inside int16_t.
  EXPECT_EQ(key_sum("\xB0P"), 0);
  EXPECT_EQ(key_sum(std::string(40, '\x7E').c_str()), 5040);
  EXPECT_EQ(key_sum(std::string(40, '\xB0').c_str()), -3200);
}

// Step S alone on zeros leaves the keystream itself.
Bytes keystream_over_block(const char* key) { return ciphered(Bytes(16384, 0), key, 3, 'E'); }

bool repeats_every(const Bytes& stream, std::size_t period) {
  // Compares each byte with the one a period later, so the stream repeats at that distance, which
  // need not be its smallest period.
  for (std::size_t i = 0; i + period < stream.size(); ++i) {
    if (stream[i] != stream[i + period]) return false;
  }
  return true;
}

TEST(XorWithKeystream, AnagramKeysShareThePeriodButNotTheStream) {
  for (auto [key, anagram] : {std::pair{"secret", "terces"}, std::pair{"\xB0z\xEE", "\xEE\xB0z"}}) {
    const std::size_t period = KeystreamLengthTable[keystream_table_index(key_sum(key))];
    // Anagrams share the sum and so the table entry; the keystream still differs because byte j
    // takes key[j % L] in order.
    ASSERT_EQ(key_sum(anagram), key_sum(key));
    const Bytes stream = keystream_over_block(key);
    const Bytes other = keystream_over_block(anagram);
    EXPECT_NE(stream, other);
    EXPECT_TRUE(repeats_every(stream, period)) << key;
    EXPECT_TRUE(repeats_every(other, period)) << anagram;
    // Same key sum and length, so the same segments as well.
    const Bytes plain = random_block(8);
    EXPECT_EQ(ciphered(plain, key, 2, 'E'), ciphered(plain, anagram, 2, 'E'));
  }
}

TEST(XorWithKeystream, NegativeKeySumsUseTheNonNegativeRemainder) {
  // -18 leaves 32 (-18 + 50), -3200 leaves 0, -81 leaves 19.
  struct Case {
    std::string key;
    std::size_t index;
  };
  const Case cases[] = {{"\xEE", 32}, {std::string(40, '\xB0'), 0}, {"\xB0\xFF", 19}};
  for (const Case& c : cases) {
    EXPECT_TRUE(repeats_every(keystream_over_block(c.key.c_str()), KeystreamLengthTable[c.index])) << c.index;
  }
}

// Files written with methods 3 to 5 decrypt only with the same keystream
// periods; these digests of known output catch any change to them.
uint32_t digest(const Bytes& bytes) {
  uint32_t hash = 2166136261u;
  // Each byte is XORed in and the 32-bit hash multiplied by a fixed odd constant, so any changed
  // byte or order changes the result.
  for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

TEST(CipherMethods, KnownOutputStaysTheSame) {
  struct Case {
    const char* key;
    CipherMethod method;
    uint32_t expected;
  };
  const Case cases[] = {
      {"Keyless", 5, 1625068438u},
      {"\xB0\xB0N", 4, 2604890687u},
      {"An \xE9lan of forty characters, exactly 40.", 3, 1032499066u},
  };
  for (const Case& c : cases) {
    // counting gives 0 to 255 repeated over 16384 bytes; a changed table entry or step order
    // alters the digest.
    EXPECT_EQ(digest(ciphered(counting(16384), c.key, c.method, 'E')), c.expected) << c.key;
  }
}

TEST(CipherBlock, StaysInsideItsArgumentsOutsideTheLimits) {
  // The address sanitizer watches these buffers; each has exactly the bytes
  // the call is told about.
  const Bytes plain = random_block(9, 64);
  for (CipherMethod method = 1; method <= kMethodCount; ++method) {
    // Negative lengths, down to the lowest int16_t, must leave the block as it was for every
    // method.
    for (int16_t n : {int16_t{-1}, int16_t{-16384}, int16_t{-32768}}) {
      Bytes block = plain;
      cipher_block(block.data(), n, "Keyless", method, 'E');
      EXPECT_EQ(block, plain) << "n = " << n;
    }
    // An empty key is never passed by the program; it changes nothing.
    EXPECT_EQ(ciphered(plain, "", method, 'E'), plain);
  }
  Bytes block = plain;
  // Each step alone with an empty key, then with a negative length; none may change the block.
  xor_with_key(block.data(), 64, "");
  xor_with_keystream(block.data(), 64, "");
  reverse_segments(block.data(), 64, "");
  xor_with_key(block.data(), -5, "Keyless");
  xor_with_keystream(block.data(), -5, "Keyless");
  reverse_segments(block.data(), -5, "Keyless");
  EXPECT_EQ(block, plain);
}

TEST(CipherBlock, BlocksAndKeysBeyondTheLimitsStillFollowTheSteps) {
  // 57 characters of 0xD1, longer than the keys used elsewhere, with a negative sum of 57 * -47.
  const std::string long_key(57, '\xD1');
  // Sizes above 16384 up to the int16_t maximum; each result must match the reference step by
  // step.
  for (std::size_t n : {16385u, 20000u, 32767u}) {
    const Bytes plain = random_block(10, n);
    for (CipherMethod method = 1; method <= kMethodCount; ++method) {
      for (WorkMode mode : {'E', 'D'}) {
        for (const char* key : {"Keyless", long_key.c_str()}) {
          Bytes expected = plain;
          literal_cipher::cipher(expected, key, method, mode);
          ASSERT_EQ(ciphered(plain, key, method, mode), expected) << "n = " << n << " method " << method;
        }
      }
    }
  }
  // At 16384 bytes the long key is checked once more with method 5 in encryption, outside the
  // loop.
  const Bytes plain = random_block(11, 16384);
  Bytes expected = plain;
  literal_cipher::cipher(expected, long_key.c_str(), 5, 'E');
  EXPECT_EQ(ciphered(plain, long_key.c_str(), 5, 'E'), expected);
}

}  // namespace
