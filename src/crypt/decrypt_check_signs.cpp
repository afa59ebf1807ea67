#include "crypt/decrypt_check_signs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>

namespace decrypt_check_detail {

namespace {

struct Signature {
  std::size_t offset;
  std::string_view bytes;
};

using namespace std::string_view_literals;

// The opening bytes of common file types. Two-byte ones stand only where a
// file type has no longer one; random bytes match one of them once in some
// ten thousand files, which then only goes without the note.
constexpr std::array kSignatures = {
    Signature{0, "%PDF-"sv},
    Signature{0, "\x89PNG\r\n\x1a\n"sv},
    Signature{0, "\xff\xd8\xff"sv},
    Signature{0, "GIF87a"sv},
    Signature{0, "GIF89a"sv},
    Signature{0, "\x1f\x8b\x08"sv},
    Signature{0, "PK\x03\x04"sv},
    Signature{0, "PK\x05\x06"sv},
    Signature{0, "PK\x07\x08"sv},
    Signature{257, "ustar"sv},
    Signature{0,
              "\x7f"
              "ELF"sv},
    Signature{0, "SQLite format 3\0"sv},
    Signature{0, "RIFF"sv},
    Signature{0, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"sv},
    Signature{0, "{\\rtf"sv},
    Signature{0, "%!PS"sv},
    Signature{0, "BZh"sv},
    Signature{0,
              "\xfd"
              "7zXZ\0"sv},
    Signature{0, "7z\xbc\xaf\x27\x1c"sv},
    Signature{0, "\x28\xb5\x2f\xfd"sv},
    Signature{0, "Rar!\x1a\x07"sv},
    Signature{0, "MZ"sv},
    Signature{0, "OggS"sv},
    Signature{0, "fLaC"sv},
    Signature{0, "ID3"sv},
    Signature{4, "ftyp"sv},
    Signature{0, "II*\0"sv},
    Signature{0, "MM\0*"sv},
    Signature{0, "\xca\xfe\xba\xbe"sv},
    Signature{0, "\xcf\xfa\xed\xfe"sv},
    Signature{0, "\xce\xfa\xed\xfe"sv},
    Signature{0, "!<arch>\n"sv},
    Signature{0, "\xed\xab\xee\xdb"sv},
    Signature{0, "07070"sv},
    Signature{0, "\0asm"sv},
    Signature{0, "MThd"sv},
    Signature{0, "wOFF"sv},
    Signature{0, "wOF2"sv},
    Signature{0, "\x1a\x45\xdf\xa3"sv},
    Signature{0, "LZIP"sv},
    Signature{0, "\x04\x22\x4d\x18"sv},
    Signature{0, "BM"sv},
    Signature{0, "\0\0\1\0"sv},
    Signature{0, "\0\1\0\0\0"sv},
    Signature{0, "OTTO"sv},
    Signature{0, "\xef\xbb\xbf"sv},
    Signature{0, "\xff\xfe"sv},
    Signature{0, "\xfe\xff"sv},
};

bool matches(const Signature& sign, const uint8_t* bytes, std::size_t n) {
  if (n < sign.offset + sign.bytes.size()) return false;
  return std::equal(sign.bytes.begin(), sign.bytes.end(), bytes + sign.offset,
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// Control characters text does not hold: all below the blank but tab, line
// and page ends, Ctrl+Z (the end of a DOS text) and escape (colors), and DEL.
constexpr bool is_stray_control(uint8_t c) {
  return (c < 0x20 && !(c >= 0x09 && c <= 0x0d) && c != 0x1a && c != 0x1b) || c == 0x7f;
}

// Text holds at most one stray control character in a hundred.
bool few_stray_controls(const uint8_t* bytes, std::size_t n, std::size_t step) {
  std::size_t stray = 0;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < n; i += step, ++seen) stray += is_stray_control(bytes[i]) ? 1 : 0;
  return stray <= seen / 100;
}

// UTF-16 without a byte-order mark: one byte of every pair is 0 in almost
// every pair, as in Latin text; the others read as text.
bool looks_like_utf16(const uint8_t* bytes, std::size_t n) {
  if (n < 8) return false;
  for (std::size_t zero_side = 0; zero_side < 2; ++zero_side) {
    std::size_t zeros = 0;
    std::size_t pairs = 0;
    for (std::size_t i = zero_side; i + 1 < n + zero_side && i < n; i += 2, ++pairs) zeros += bytes[i] == 0 ? 1 : 0;
    if (pairs > 0 && zeros * 10 >= pairs * 9 && few_stray_controls(bytes + (1 - zero_side), n - (1 - zero_side), 2))
      return true;
  }
  return false;
}

double collision_z(double collisions, double n, double cells) {
  const double expected = n * (n - 1) / 2 / cells;
  return (collisions - expected) / std::sqrt(expected + 1);
}

}  // namespace

bool has_file_signature(const uint8_t* bytes, std::size_t n, std::size_t shortest) {
  return std::any_of(kSignatures.begin(), kSignatures.end(),
                     [&](const Signature& sign) { return sign.bytes.size() >= shortest && matches(sign, bytes, n); });
}

bool looks_like_text(const uint8_t* bytes, std::size_t n) {
  if (n == 0) return true;
  return few_stray_controls(bytes, n, 1) || looks_like_utf16(bytes, n);
}

double byte_collision_z(const uint8_t* bytes, std::size_t n) {
  std::array<uint32_t, 256> counts{};
  for (std::size_t i = 0; i < n; ++i) ++counts[bytes[i]];
  double collisions = 0;
  for (const uint32_t c : counts) collisions += static_cast<double>(c) * (static_cast<double>(c) - 1) / 2;
  return collision_z(collisions, static_cast<double>(n), 256);
}

double pair_collision_z(const uint8_t* bytes, std::size_t n) {
  if (n < 2) return 0;
  const auto counts = std::make_unique<uint32_t[]>(65536);
  double collisions = 0;
  for (std::size_t i = 0; i + 1 < n; ++i)
    collisions += counts[static_cast<std::size_t>(bytes[i]) << 8 | bytes[i + 1]]++;
  return collision_z(collisions, static_cast<double>(n - 1), 65536);
}

std::size_t repeated_triples(const uint8_t* bytes, std::size_t n) {
  // An open-addressed set of the triples met, at most half full.
  constexpr std::size_t kSlots = 32768;
  constexpr uint32_t kEmpty = 0xffffffff;
  n = std::min<std::size_t>(n, kSlots / 2);
  if (n < 3) return 0;
  const auto slots = std::make_unique<uint32_t[]>(kSlots);
  std::fill(slots.get(), slots.get() + kSlots, kEmpty);
  std::size_t repeats = 0;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    // A run of one value stays a run under any order: it is not weighed.
    if (bytes[i] == bytes[i + 1] && bytes[i + 1] == bytes[i + 2]) continue;
    const uint32_t triple =
        static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    std::size_t slot = (triple * 2654435761u) >> 17;
    while (slots[slot] != kEmpty && slots[slot] != triple) slot = (slot + 1) % kSlots;
    repeats += slots[slot] == triple ? 1 : 0;
    slots[slot] = triple;
  }
  return repeats;
}

}  // namespace decrypt_check_detail
