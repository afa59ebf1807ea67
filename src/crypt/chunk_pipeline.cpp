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

// The chunks move free -> filled (worker reads) -> transformed (caller) ->
// free (worker writes), each queue in file order. One lock and one condition
// guard them all: two threads and a handful of chunks a second need nothing
// finer.
struct Pipeline {
  std::array<Slot, kPipelineBuffers> slots;
  std::size_t capacity = 0;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<int> free_slots, filled, transformed;
  bool transforming_over = false;  // the caller hands the worker no more chunks
  bool write_failed = false;

  void push(std::deque<int>& queue, int slot) {
    {
      const std::lock_guard hold(lock);
      queue.push_back(slot);
    }
    changed.notify_all();
  }
  void set(bool& flag) {
    {
      const std::lock_guard hold(lock);
      flag = true;
    }
    changed.notify_all();
  }
};

// What the worker does next: write a transformed chunk, read into a free
// one, or nothing more.
struct Move {
  enum Kind : uint8_t { write, read, finish } kind;
  int slot;
};

// Writing comes first: it frees a chunk for the next read. Once the caller
// is over, only what it handed on is still written.
Move next_move(Pipeline& p, bool reading) {
  std::unique_lock hold(p.lock);
  p.changed.wait(hold,
                 [&] { return !p.transformed.empty() || p.transforming_over || (reading && !p.free_slots.empty()); });
  std::deque<int>* queue = nullptr;
  Move::Kind kind = Move::finish;
  if (!p.transformed.empty()) {
    queue = &p.transformed;
    kind = Move::write;
  } else if (!p.transforming_over) {
    queue = &p.free_slots;
    kind = Move::read;
  }
  if (queue == nullptr) return {Move::finish, -1};
  const int slot = queue->front();
  queue->pop_front();
  return {kind, slot};
}

// One worker both reads ahead and writes behind: with the caller's thread
// that is one thread per processor on two, where a reader and a writer of
// their own would take turns with the transformation.
void move_chunks(Pipeline& p, const ChunkFill& fill, const ChunkDrain& drain) {
  host::block_signals_in_worker_thread();
  bool reading = true;
  for (;;) {
    const Move move = next_move(p, reading);
    if (move.kind == Move::finish) return;
    Slot& s = p.slots[static_cast<std::size_t>(move.slot)];
    if (move.kind == Move::write) {
      if (!drain(s.bytes.get(), static_cast<std::size_t>(s.count))) {
        p.set(p.write_failed);
        return;
      }
      p.push(p.free_slots, move.slot);
      continue;
    }
    s.count = fill(s.bytes.get(), p.capacity);
    // A short chunk or an error is the source's last.
    if (s.count < 0 || static_cast<std::size_t>(s.count) < p.capacity) reading = false;
    p.push(p.filled, move.slot);
  }
}

// Ends the worker however the caller's loop ends (an exception from the
// transformation included): it writes what was handed to it and reads no
// more.
struct Worker {
  Pipeline& p;
  std::thread thread;
  ~Worker() {
    p.set(p.transforming_over);
    if (thread.joinable()) thread.join();
  }
};

// The next filled chunk; nullopt once the worker has failed to write.
std::optional<int> take_filled(Pipeline& p) {
  std::unique_lock hold(p.lock);
  p.changed.wait(hold, [&] { return p.write_failed || !p.filled.empty(); });
  if (p.write_failed) return std::nullopt;
  const int slot = p.filled.front();
  p.filled.pop_front();
  return slot;
}

PipelineEnd transform_filled_chunks(Pipeline& p, const ChunkTransform& transform) {
  for (;;) {
    const auto slot = take_filled(p);
    if (!slot) return PipelineEnd::write_failed;
    Slot& s = p.slots[static_cast<std::size_t>(*slot)];
    if (s.count < 0) return PipelineEnd::read_failed;
    const auto count = static_cast<std::size_t>(s.count);
    transform(s.bytes.get(), count);
    // Once handed on, the slot belongs to the worker.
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
    Worker worker{p, {}};
    try {
      worker.thread = std::thread(move_chunks, std::ref(p), std::cref(fill), std::cref(drain));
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
