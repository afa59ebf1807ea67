#pragma once
// How count_file reads a file: chunk by chunk on the calling thread, or in two
// parts at once, the front on the calling thread taking chunks from the start
// and the back on a second thread taking blocks from the end, until they meet,
// each into counts of its own that are summed at the end. count_file picks the
// plan from the file and the machine; tests force either.
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/dos/dos_files.h"
#include "stats/byte_stats.h"

namespace byte_count {

// Large enough that a read's system call costs little next to the counting,
// small enough that the chunk is still in the core's second-level cache
// (1 MiB here) when it is counted, after the read has copied it there.
inline constexpr uint32_t kReadChunk = uint32_t{1} << 18;

// Reads up to `count` bytes at `offset` into `buffer`: the number read, 0 at
// the end of the file, -1 on an error. Fewer than asked is not the end. On
// the two-part plan both threads call it at once.
using ReadAt = std::function<int32_t(uint64_t offset, uint8_t* buffer, uint32_t count)>;

struct Plan {
  bool two_parts = false;
  uint32_t chunk_bytes = kReadChunk;  // the most one read asks for
};

struct Outcome {
  bool ok = true;        // no read failed
  uint64_t counted = 0;  // bytes added to the counts
};

// Counts the bytes from `start` up to the end of the source into `counts`.
// `expected` is how many there were when the count began: the two parts
// meet within them, and the back part's first block reads on past them until
// a read gives 0, so bytes added meanwhile are counted too. Whichever thread
// meets an error or the end first, the counts are those of the bytes from
// `start` up to the first failed read or the first end of the file, as one
// thread reading in order would have them. `progress` is told the running total on the calling
// thread only, after each chunk and at the end.
Outcome count_source(const ReadAt& read_at, uint64_t start, uint64_t expected, ByteCounts& counts,
                     const CountProgress& progress, const Plan& plan);

// count_file with the plan given rather than chosen. The two parts need the
// file's position and length; without them (a pipe) the count runs on one
// thread. On the two-part plan the position is left after the bytes counted.
// A stop asked for (count_file) fails every read from then on.
bool count_file_planned(const dos::File& file, ByteCounts& counts, const CountProgress& progress, const Plan& plan,
                        const std::atomic<bool>* stop = nullptr);

}  // namespace byte_count
