#pragma once
// The keystream periods of the keystream step, chosen by the key sum. The
// values are part of the cipher: a file encrypted with a keystream method
// decrypts only with the same table, so they must never change.
#include <array>
#include <cstddef>
#include <cstdint>

// Fifty different primes between 1000 and 2000, in a scattered order so that
// neighbouring key sums get unrelated periods. A prime period shares no factor
// with a key length of at most 40 characters, so the key and the keystream
// patterns line up again only after L * P bytes, beyond any block.
inline constexpr std::array<uint16_t, 50> KeystreamLengthTable = {
    1009, 1319, 1667, 1021, 1361, 1697, 1033, 1381, 1709, 1051, 1423, 1733, 1069, 1429, 1753, 1093, 1447,
    1783, 1103, 1459, 1789, 1123, 1483, 1823, 1153, 1489, 1861, 1181, 1511, 1873, 1193, 1543, 1879, 1217,
    1559, 1907, 1231, 1571, 1933, 1259, 1597, 1973, 1279, 1609, 1987, 1291, 1621, 1999, 1303, 1637,
};

namespace keystream_table_check {

constexpr bool all_within_limits() {
  for (uint16_t period : KeystreamLengthTable) {
    if (period < 1000 || period > 2000) return false;
  }
  return true;
}

constexpr bool all_different() {
  for (std::size_t i = 0; i < KeystreamLengthTable.size(); ++i) {
    for (std::size_t j = i + 1; j < KeystreamLengthTable.size(); ++j) {
      if (KeystreamLengthTable[i] == KeystreamLengthTable[j]) return false;
    }
  }
  return true;
}

}  // namespace keystream_table_check

static_assert(keystream_table_check::all_within_limits(), "every keystream period lies between 1000 and 2000 bytes");
static_assert(keystream_table_check::all_different(), "the 50 keystream periods are all different");

// The largest period, the size of a keystream buffer.
inline constexpr std::size_t kMaxKeystreamLength = 2000;

// The table index for a key sum. A negative key sum (only keys with characters
// 0xB0-0xEE give one) uses the non-negative remainder, so the index is always
// 0 to 49: -1 gives 49, -50 gives 0.
constexpr std::size_t keystream_table_index(int16_t key_sum) {
  int remainder = key_sum % 50;
  if (remainder < 0) remainder += 50;
  return static_cast<std::size_t>(remainder);
}

static_assert(keystream_table_index(65) == 15);
static_assert(keystream_table_index(-1) == 49);
static_assert(keystream_table_index(-50) == 0);
