#pragma once
// Byte statistics of a file, without any screen: the 256 counts of the byte
// values, and the figures and histogram blocks computed from them. Shared by
// the FileStat screen and the command line.
//
// Everything is counted in 64 bits and the figures are exact for any count,
// so a file of any size gives the figures of their definitions.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/dos/dos_files.h"

inline constexpr int kByteValues = 256;
inline constexpr int kHistogramBlocks = 16;
inline constexpr int kValuesPerBlock = kByteValues / kHistogramBlocks;

// How often each byte value occurred, how many bytes there were and the sum
// of their values.
struct ByteCounts {
  std::array<uint64_t, kByteValues> counts{};
  uint64_t total = 0;
  uint64_t byte_sum = 0;
};

struct ByteFigures {
  uint64_t mean = 0;  // byte_sum / total, truncated; 0 for no bytes
  uint8_t mode = 0;   // the byte value counted most often, the lowest among ties
  uint64_t max_count = 0;
  uint64_t min_count = 0;
  uint64_t range = 0;        // max_count - min_count + 1; 0 for no bytes
  uint64_t median = 0;       // of the 256 counts: the two middle ones' sum halved, truncated
  bool median_half = false;  // that sum was odd
  uint64_t std_dev = 0;      // of the counts around the mean byte value, truncated
  uint64_t table_scale = 1;  // 1, 10, 100, ...: the largest count shown in four digits
};

struct HistogramBlocks {
  std::array<uint64_t, kHistogramBlocks> sums{};  // sums[j]: counts of the values 16j to 16j+15
  uint64_t largest = 0;
  uint64_t scale = 1;    // bytes per bar character
  int longest_bar = 49;  // no bar is longer
};

// Adds every byte to the counts.
void count_bytes(ByteCounts& counts, std::span<const uint8_t> bytes);

// Told the number of bytes counted so far, on the caller's thread, after each
// large chunk: lets a screen show how far a long count has got.
using CountProgress = std::function<void(uint64_t counted)>;

// Reads the open file from its current position to the end, in large chunks,
// adding every byte to the counts. False when a read reported an error; the
// bytes read before it are counted. With two processors or more a large file
// is read and counted by two threads at once, this one from the start and one
// started for the count alone from the end, until they meet; `progress` is
// called on this thread all the same.
// `stop`, when given and set (from another thread), ends the count before
// its next read, as a read error would: the counts are then a part.
bool count_file(const dos::File& file, ByteCounts& counts, const CountProgress& progress = {},
                const std::atomic<bool>* stop = nullptr);

ByteFigures byte_figures(const ByteCounts& counts);

// The counts summed over 16 blocks of 16 byte values, and the scale that
// keeps the bars within `longest_bar` characters: (largest sum / 50) + 1 for
// sums of up to nine digits. Every extra digit of the largest sum takes one
// character from the longest bar, so that a histogram line keeps to its
// width whatever the sums.
HistogramBlocks histogram_blocks(const ByteCounts& counts);
