#pragma once
// The file loop of Encrypt and Decrypt without any screen: an open source is
// read, cut into blocks of 16384 bytes, every block goes through cipher_block
// on its own, and the result is written to an open destination. The screen
// command and the command line use this one loop, so both write the same
// bytes for the same file, key, method and mode.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "crypt/cipher.h"
#include "platform/dos/dos_files.h"

// Reads and writes go in chunks of this many whole blocks, so the system is
// asked far less often than once per block; the blocks inside a chunk are
// still transformed one by one exactly as if read one at a time.
// 256 KiB: a chunk stays in the second-level cache of the core that reads,
// transforms and writes it.
inline constexpr std::size_t kTransformChunkBlocks = 16;
inline constexpr std::size_t kTransformChunkBytes = kTransformChunkBlocks * static_cast<std::size_t>(kCipherBlockBytes);

struct TransformSettings {
  const char* key;      // 1 to 40 characters
  CipherMethod method;  // 1 to 5
  WorkMode mode;        // 'E' encrypts, anything else decrypts
  // When given and set (from another thread), the loop stops before it
  // reads its next chunk.
  const std::atomic<bool>* stop = nullptr;
};

enum class TransformStatus : uint8_t {
  done,          // the whole source was read and every byte written
  read_failed,   // the source reported an error
  write_failed,  // the destination reported an error or stored fewer bytes than asked
  no_memory,     // not even one block's buffer could be had
  stopped,       // asked to stop before the source's end: the output is a part
};

struct TransformResult {
  TransformStatus status = TransformStatus::done;
  uint64_t blocks = 0;  // blocks transformed, the last one of 0 to 16383 bytes
  uint64_t bytes_read = 0;
  uint64_t bytes_written = 0;
  int error = 0;  // read_failed, write_failed: the host's error number of the failing call
};

// One block as it passes: numbered from 1, with the count of bytes read
// into it (16384 for every block but the last).
struct BlockTrace {
  uint64_t number;
  int16_t size;
};
using BlockObserver = std::function<void(const BlockTrace&)>;

// The first bytes of the output, copied as they are written, so that what a
// decrypt wrote can be looked at without reading it back (a stream cannot
// be). Only the chunk at the start is copied: the cost is one copy of at
// most `capacity` bytes, whatever the file's size.
struct OutputSample {
  explicit OutputSample(std::size_t capacity) : bytes(capacity) {}
  std::vector<uint8_t> bytes;  // the first `size` of them hold the output's start
  std::size_t size = 0;

  // Keeps what of `count` bytes written at `offset` (from the start of the
  // output) lies below the capacity.
  void take(uint64_t offset, const uint8_t* written, std::size_t count);
};

// Runs the loop from the current positions of both files. A stop asked for
// is met before the next chunk is read (on either thread), so what was
// written is whole chunks, and the result is `stopped`. A read that
// brings fewer bytes than asked is followed by another: only a read of 0
// bytes ends the file, and a read that fails anywhere fails the loop (the
// source may be a pipe or a network file that delivers in pieces, and an
// error may follow a part read). A file whose
// length is a multiple of 16384 (0 included) ends with a block of 0 bytes,
// as when it is read one block at a time. The observer, when given, sees
// every block in order, once it is transformed; when the loop fails it has
// seen every block transformed before the failure. Memory is fixed whatever the
// file's size: a chunk per thread at most (one block when a chunk cannot be
// had, and then in turn). With two processors or more, a regular-file source
// of at least three chunks goes into a regular file on a known local file
// system on two threads, each reading, transforming and writing chunks of
// its own at their places. Anything else (a smaller file, a pipe or terminal
// at either end, an output opened for appending, an output on FAT, FUSE or a
// network file system, which may mishandle writes past the file's end out of
// order, one processor) goes in turn on this thread. The
// observer is always told on this thread. `sample`, when given, receives
// the output's first bytes as they are written.
TransformResult transform_file(dos::File& source, dos::File& destination, const TransformSettings& settings,
                               const BlockObserver& observer = {}, OutputSample* sample = nullptr);
