#pragma once
// Transforming one regular file into another on two threads at once: each
// thread takes the next chunk, reads it at its place, transforms it and
// writes it at the same place in the destination, so a chunk stays in the
// cache of the processor that took it, and the reading, transforming and
// writing of the whole file is shared between two processors instead of
// the reads and writes queueing on one of them.
//
// What a run in turn would write is written, and nothing more: a chunk is
// written only once every chunk before it was read in full, so nothing past
// the source's end (the chunk nearest the start that came back short,
// whichever lane read it first) ever reaches the destination, and after a
// failure nothing further is written. The caller's thread is told of every
// chunk transformed, in file order, as a run in turn would have transformed
// them; the second thread sees no signal (the caller's thread takes every
// signal, as in a run without threads).
#include <cstddef>
#include <cstdint>
#include <functional>

// Fills the buffer with up to `capacity` bytes of the source from `offset`
// (from where the run began): fewer only at the end of the source. -1 when
// the source reported an error, with its error number in `error`. Called on
// both threads at once.
using LaneRead = std::function<int64_t(uint64_t offset, uint8_t* buffer, std::size_t capacity, int& error)>;
// Transforms one chunk in place; `last` for the source's last (shorter) one.
// Called on both threads at once.
using LaneTransform = std::function<void(uint8_t* bytes, std::size_t count, bool last)>;
// Writes the whole chunk at `offset`; false with the error number in `error`
// when the destination failed or took fewer bytes. Called on both threads.
using LaneWrite = std::function<bool(uint64_t offset, const uint8_t* bytes, std::size_t count, int& error)>;
// A chunk transformed, told on the caller's thread in file order: those a
// run in turn would have transformed, up to a chunk that could not be read,
// or up to and with one that could not be written.
using LaneTransformed = std::function<void(std::size_t count, bool last)>;

enum class LanesEnd : uint8_t {
  done,
  read_failed,
  write_failed,
  no_memory,    // the chunks could not be had; nothing was read
  not_started,  // no thread could be started; nothing was read
};

// Chunks in a source below which a second thread costs more to start than
// it saves.
inline constexpr int kLanesLeastChunks = 3;

struct LanesResult {
  LanesEnd end = LanesEnd::done;
  uint64_t bytes = 0;  // done: the bytes read, transformed and written
  int error = 0;       // read_failed, write_failed: the first failing chunk's error number
};

// Runs until the source's last chunk (the first shorter than `capacity`) is
// written or a read or write fails; the failure told is that of the chunk
// nearest the start. Memory: one chunk per thread, whatever the file's size.
LanesResult run_chunk_lanes(const LaneRead& read, const LaneTransform& transform, const LaneWrite& write,
                            const LaneTransformed& transformed, std::size_t capacity);
