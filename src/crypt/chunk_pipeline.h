#pragma once
// Reading, transforming and writing a file's chunks at once instead of in
// turn: one worker thread reads the next chunks and writes the transformed
// ones while the caller's thread transforms the chunk in between. The
// transformation (and whatever it reports to a screen) always runs on the
// caller's thread, chunk by chunk in file order; only the reads and writes
// move to the worker, which sees no signal (the caller's thread takes every
// signal, as in a run without threads). Two threads in all, one for each of
// two processors.
#include <cstddef>
#include <cstdint>
#include <functional>

// Fills the buffer with up to `capacity` bytes: fewer only at the end of the
// source. -1 when the source reported an error.
using ChunkFill = std::function<int64_t(uint8_t* buffer, std::size_t capacity)>;
// Transforms one chunk in place, on the caller's thread.
using ChunkTransform = std::function<void(uint8_t* bytes, std::size_t count)>;
// Writes the whole chunk; false when the destination failed or took fewer bytes.
using ChunkDrain = std::function<bool(const uint8_t* bytes, std::size_t count)>;

enum class PipelineEnd : uint8_t {
  done,
  read_failed,
  write_failed,
  no_memory,    // the chunks could not be had; nothing was read
  not_started,  // no thread could be started; nothing was read
};

inline constexpr int kPipelineBuffers = 3;

// Runs fill, transform and drain over chunks of `capacity` bytes until a
// chunk shorter than `capacity` (the last; it is transformed and written
// too) or a failure. After a failure nothing more is transformed or
// written. Memory: kPipelineBuffers chunks, whatever the file's size.
PipelineEnd run_chunk_pipeline(const ChunkFill& fill, const ChunkTransform& transform, const ChunkDrain& drain,
                               std::size_t capacity);

// Whether a second thread can be of use: more than one processor is
// available to this process.
bool pipeline_worthwhile();
