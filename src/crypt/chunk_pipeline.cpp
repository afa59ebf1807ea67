#include "crypt/chunk_pipeline.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/host/host_cpus.h"
#include "platform/host/worker_signals.h"

namespace {

struct Slot {
  std::unique_ptr<uint8_t[]> bytes;
  int64_t count = 0;
};

// The chunks move free -> filled (reader) -> transformed (caller) -> free
// (writer), each queue in file order. One lock and one condition guard them
// all: three threads and a handful of chunks a second need nothing finer.
struct Pipeline {
  std::array<Slot, kPipelineBuffers> slots;
  std::size_t capacity = 0;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<int> free_slots, filled, transformed;
  bool transforming_over = false;  // the caller hands the writer no more chunks
  bool stop_reading = false;
  bool write_failed = false;

  void push(std::deque<int>& queue, int slot) {
    {
      const std::lock_guard hold(lock);
      queue.push_back(slot);
    }
    changed.notify_all();
  }
  // The next slot of the queue, waiting for one; nullopt once `over` is set
  // (with `finish_queue`, once the queue is empty as well).
  std::optional<int> take(std::deque<int>& queue, const bool& over, bool finish_queue) {
    std::unique_lock hold(lock);
    changed.wait(hold, [&] { return over || !queue.empty(); });
    if (queue.empty() || (over && !finish_queue)) return std::nullopt;
    const int slot = queue.front();
    queue.pop_front();
    return slot;
  }
  void set(bool& flag) {
    {
      const std::lock_guard hold(lock);
      flag = true;
    }
    changed.notify_all();
  }
};

void read_chunks(Pipeline& p, const ChunkFill& fill) {
  host::block_signals_in_worker_thread();
  while (const auto slot = p.take(p.free_slots, p.stop_reading, false)) {
    Slot& s = p.slots[static_cast<std::size_t>(*slot)];
    const int64_t count = fill(s.bytes.get(), p.capacity);
    s.count = count;
    p.push(p.filled, *slot);
    if (count < 0 || static_cast<std::size_t>(count) < p.capacity) return;
  }
}

void write_chunks(Pipeline& p, const ChunkDrain& drain) {
  host::block_signals_in_worker_thread();
  while (const auto slot = p.take(p.transformed, p.transforming_over, true)) {
    const Slot& s = p.slots[static_cast<std::size_t>(*slot)];
    if (!drain(s.bytes.get(), static_cast<std::size_t>(s.count))) {
      p.set(p.write_failed);
      return;
    }
    p.push(p.free_slots, *slot);
  }
}

// Ends both workers however the caller's loop ends (an exception from the
// transformation included): the writer finishes what was handed to it, the
// reader stops at its next chunk.
struct Workers {
  Pipeline& p;
  std::thread writer, reader;
  ~Workers() {
    p.set(p.transforming_over);
    if (writer.joinable()) writer.join();
    p.set(p.stop_reading);
    if (reader.joinable()) reader.join();
  }
};

PipelineEnd transform_filled_chunks(Pipeline& p, const ChunkTransform& transform) {
  for (;;) {
    const auto slot = p.take(p.filled, p.write_failed, false);
    if (!slot) return PipelineEnd::write_failed;
    Slot& s = p.slots[static_cast<std::size_t>(*slot)];
    if (s.count < 0) return PipelineEnd::read_failed;
    const auto count = static_cast<std::size_t>(s.count);
    transform(s.bytes.get(), count);
    // Once handed on, the slot belongs to the writer and then the reader.
    p.push(p.transformed, *slot);
    if (count < p.capacity) return PipelineEnd::done;
  }
}

}  // namespace

PipelineEnd run_chunk_pipeline(const ChunkFill& fill, const ChunkTransform& transform, const ChunkDrain& drain,
                               std::size_t capacity) {
  Pipeline p;
  p.capacity = capacity;
  try {
    for (int i = 0; i < kPipelineBuffers; ++i) {
      p.slots[static_cast<std::size_t>(i)].bytes = std::make_unique_for_overwrite<uint8_t[]>(capacity);
      p.free_slots.push_back(i);
    }
  } catch (const std::bad_alloc&) {
    return PipelineEnd::no_memory;
  }

  PipelineEnd end = PipelineEnd::done;
  {
    Workers workers{p, {}, {}};
    try {
      workers.writer = std::thread(write_chunks, std::ref(p), std::cref(drain));
      workers.reader = std::thread(read_chunks, std::ref(p), std::cref(fill));
    } catch (const std::system_error&) {
      return PipelineEnd::not_started;  // nothing was read yet: the caller goes on without threads
    }
    end = transform_filled_chunks(p, transform);
  }
  // The writer may fail on the last chunks after the caller handed them on.
  if (end == PipelineEnd::done && p.write_failed) end = PipelineEnd::write_failed;
  return end;
}

bool pipeline_worthwhile() { return host::usable_cpus() > 1; }
