#include "crypt/decrypt_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "crypt/decrypt_check_signs.h"
#include "crypt/key_schedule.h"
#include "crypt/keystream_table.h"

namespace {

using namespace decrypt_check_detail;

constexpr std::size_t kBlock = static_cast<std::size_t>(kCipherBlockBytes);
// Standard deviations above random bytes from which a count is taken for
// structure: random bytes reach it less than once in 10^11 looks.
constexpr double kStructureZ = 8.0;
// The lagged comparisons read this many bytes each: enough to show text or
// data under a keystream (hundreds of deviations), few enough that all 850
// of them stay near a millisecond.
constexpr std::size_t kLagBytes = 2048;

using Bytes = std::vector<uint8_t>;
using Counts = std::array<uint32_t, 256>;

bool reads_as_a_file(const uint8_t* bytes, std::size_t n) {
  return has_file_signature(bytes, n) || looks_like_text(bytes, n);
}

// How far from random bytes: the single-byte and the neighbouring-pair counts.
struct Structure {
  double bytes;
  double pairs;
};

Structure structure_of(const uint8_t* bytes, std::size_t n) {
  return {byte_collision_z(bytes, n), pair_collision_z(bytes, std::min(n, kBlock))};
}

// Per byte read: data of any structure stands at 0.1 and far above, random
// bytes near 0.
double density(const Structure& s, std::size_t n) { return std::max(s.bytes, s.pairs) / static_cast<double>(n); }

// Random bytes, or bytes with a faint trace of order only, as a wrong
// keystream leaves of the data under it.
bool looks_random(const Structure& s, std::size_t n) {
  constexpr double kFaint = 0.02;
  return (s.bytes < kStructureZ && s.pairs < kStructureZ) || density(s, n) < kFaint;
}

// Structure found under the output, and far more of it than the output
// shows itself (a right key's output shows its data's own).
bool far_more_structure(double z, std::size_t n, double output_density) {
  return z >= kStructureZ && z / static_cast<double>(n) >= 3 * output_density;
}

// A right key takes the method's pads and moves off the data: the output is
// more structured than the source was, in its bytes or its pairs. A wrong key
// or method only swaps one pad or order for another. (A one-character key of
// method 1 XORs every byte with one value, which changes no count: nothing
// can tell there.)
bool decrypt_made_no_order(const Structure& output, const Structure& source) {
  const auto no_better = [](double out, double in) { return out < 1.2 * in + 4; };
  return no_better(output.bytes, source.bytes) && no_better(output.pairs, source.pairs);
}

// The first block as it was before this decrypt: every block is ciphered on
// its own, so encrypting the output again with the same key and method gives
// the source's bytes back.
Bytes source_block(const uint8_t* sample, std::size_t n, const char* key, CipherMethod method) {
  Bytes block(sample, sample + n);
  cipher_block(block.data(), static_cast<int16_t>(n), key, method, 'E');
  return block;
}

// Another reading counts only where chance does not give it: random bytes
// match a signature of three once in sixteen million, and a hundred of them
// read as text once in a hundred thousand; a two-byte signature or a short
// text is met by chance far more often.
bool another_reading_is_a_file(const uint8_t* bytes, std::size_t n) {
  constexpr std::size_t kLeastSignature = 3;
  constexpr std::size_t kLeastText = 100;
  return has_file_signature(bytes, n, kLeastSignature) || (n >= kLeastText && looks_like_text(bytes, n));
}

// The same key under any other method reads as text or a known file type.
bool other_method_reads(const Bytes& source, const char* key, CipherMethod method) {
  for (CipherMethod other = 1; other <= 5; ++other) {
    if (other == method) continue;
    Bytes block = source;
    cipher_block(block.data(), static_cast<int16_t>(block.size()), key, other, 'D');
    if (another_reading_is_a_file(block.data(), block.size())) return true;
  }
  return false;
}

// A transposition keeps every byte and moves it: the order the file had
// repeats its runs of three bytes far more often than any other (pairs alone
// do not show it well: a reversed pair of text is as common as the pair).
// True when another of the 16 segment lengths gives clearly more repeated
// triples than the one used.
bool other_segments_order_better(const uint8_t* output, const Bytes& source, int used) {
  const auto repeats = static_cast<double>(repeated_triples(output, source.size()));
  double best = 0;
  Bytes block;
  for (int segment = 2; segment <= 17; ++segment) {
    if (segment == used) continue;
    block = source;
    cipher_detail::reverse_in_segments(block.data(), block.size(), segment);
    best = std::max(best, static_cast<double>(repeated_triples(block.data(), block.size())));
  }
  return best > repeats + 4 * std::sqrt(repeats + 1) + 4;
}

// Half the sum of the differences of two distributions; the second is
// `all` less `part`, and `shift` XORs the first's byte values.
double distance_from_rest(const Counts& part, const Counts& all, uint8_t shift) {
  double part_total = 0;
  double all_total = 0;
  for (std::size_t v = 0; v < 256; ++v) {
    part_total += part[v];
    all_total += all[v];
  }
  const double rest_total = all_total - part_total;
  if (part_total == 0 || rest_total <= 0) return 0;
  double sum = 0;
  for (std::size_t v = 0; v < 256; ++v) {
    const double rest = all[v] - part[v];
    sum += std::fabs(part[v ^ shift] / part_total - rest / rest_total);
  }
  return sum / 2;
}

// A key one character off under a key-XOR step damages the bytes at one
// place of the key's length only, each XORed with the same value: that
// place's bytes are distributed as the others', once that value is taken
// off again. Places that differ by the data's own structure (columns of
// records) are not mended by one XOR.
bool one_key_position_damaged(const uint8_t* sample, std::size_t size, std::size_t key_length) {
  constexpr std::size_t kLeastPerPlace = 64;
  if (key_length < 2 || size / key_length < kLeastPerPlace) return false;
  std::vector<Counts> places(key_length, Counts{});
  Counts all{};
  for (std::size_t i = 0; i < size; ++i) {
    ++places[(i % kBlock) % key_length][sample[i]];
    ++all[sample[i]];
  }
  std::vector<double> distances(key_length);
  for (std::size_t r = 0; r < key_length; ++r) distances[r] = distance_from_rest(places[r], all, 0);
  const std::size_t worst =
      static_cast<std::size_t>(std::max_element(distances.begin(), distances.end()) - distances.begin());
  std::vector<double> sorted = distances;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(key_length / 2), sorted.end());
  const double typical = sorted[key_length / 2];
  if (distances[worst] < 0.25 || distances[worst] < 3 * typical + 0.1) return false;
  double mended = distances[worst];
  for (int shift = 1; shift < 256; ++shift)
    mended = std::min(mended, distance_from_rest(places[worst], all, static_cast<uint8_t>(shift)));
  return mended < distances[worst] / 2 && mended < 1.5 * typical + 0.08;
}

// Under a wrong key the keystream and key XORs leave random-looking bytes,
// but they restart at every block and repeat inside one: XORing two places
// that the same pad byte covers takes it off, and what is left is the data
// XORed with itself, as structured as the data. Random data stays random.
bool blocks_show_structure(const uint8_t* sample, std::size_t size, double output_density) {
  const std::size_t full = size / kBlock;
  if (full < 2) return false;
  Bytes mixed;
  mixed.reserve((full - 1) * kBlock);
  for (std::size_t b = 0; b + 1 < full; ++b)
    for (std::size_t i = 0; i < kBlock; ++i) mixed.push_back(sample[b * kBlock + i] ^ sample[(b + 1) * kBlock + i]);
  return far_more_structure(byte_collision_z(mixed.data(), mixed.size()), mixed.size(), output_density);
}

bool lags_show_structure(const Bytes& source, double output_density) {
  Bytes unreversed;
  Bytes lagged(kLagBytes);
  for (int segment = 1; segment <= 17; ++segment) {  // 1: no transposition to undo
    if (segment == 1) {
      unreversed = source;
    } else {
      unreversed = source;
      cipher_detail::reverse_in_segments(unreversed.data(), unreversed.size(), segment);
    }
    for (const uint16_t period : KeystreamLengthTable) {
      if (unreversed.size() < period + std::size_t{512}) continue;
      const std::size_t n = std::min(unreversed.size() - period, kLagBytes);
      for (std::size_t i = 0; i < n; ++i) lagged[i] = unreversed[i] ^ unreversed[i + period];
      if (far_more_structure(byte_collision_z(lagged.data(), n), n, output_density)) return true;
    }
  }
  return false;
}

DecryptCheck suspect(DecryptSign sign) { return DecryptCheck{DecryptVerdict::suspect, sign}; }

}  // namespace

DecryptCheck check_decrypt_output(const uint8_t* sample, std::size_t size, const char* key, CipherMethod method) {
  size = std::min(size, kDecryptSampleBytes);
  if (size == 0 || key == nullptr || key[0] == '\0' || method < 1 || method > 5) return {};
  const std::size_t key_length = ::strnlen(key, kMaxKeyChars + 1);
  const std::size_t first = std::min(size, kBlock);
  const Bytes source = source_block(sample, first, key, method);

  // Another segment length moves a signature off the start: one that stands
  // there is this order's. Data of fixed-size records (sound, tables) may
  // repeat more under another order, and has such a signature.
  if (method == 2 && !has_file_signature(sample, size) &&
      other_segments_order_better(sample, source, cipher_detail::segment_length(key_sum(key), key_length)))
    return suspect(DecryptSign::other_segments);
  if (one_key_position_damaged(sample, size, key_length)) return suspect(DecryptSign::one_key_position);
  if (reads_as_a_file(sample, size)) return {};
  if (other_method_reads(source, key, method)) return suspect(DecryptSign::other_method);
  const Structure output = structure_of(sample, first);
  // Method 2 only moves bytes, which the segment lengths above have weighed.
  const bool nothing_to_weigh = method == 2 || (method == 1 && key_length == 1);
  const bool no_order = !nothing_to_weigh && decrypt_made_no_order(output, structure_of(source.data(), source.size()));
  if (!looks_random(output, first)) return no_order ? suspect(DecryptSign::structured_noise) : DecryptCheck{};
  const double output_density = density(output, first);
  if (blocks_show_structure(sample, size, output_density) || lags_show_structure(source, output_density))
    return suspect(DecryptSign::hidden_structure);
  // A faint order that the decrypt did not bring.
  if (no_order && (output.bytes >= kStructureZ || output.pairs >= kStructureZ))
    return suspect(DecryptSign::structured_noise);
  return DecryptCheck{DecryptVerdict::cannot_tell, DecryptSign::none};
}
