#include "crypt/chunk_lanes.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/host/worker_signals.h"

namespace {

constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
constexpr int kLanes = 2;

// The chunk a lane is working on, if any, and how far it has got.
struct LaneState {
  uint64_t chunk = kNone;
  bool read_over = false;
  bool transformed = false;  // and being written
};

// Chunks are taken in file order; every chunk before `next` that no lane
// holds untransformed is transformed, failed, or past the end. One lock and
// one condition: two threads and a few hundred chunks a second need nothing
// finer.
struct Lanes {
  std::size_t capacity = 0;
  std::mutex lock;
  std::condition_variable changed;
  uint64_t next = 0;
  uint64_t last = kNone;  // the first chunk that came back short: the source's end
  std::size_t last_count = 0;
  uint64_t failed = kNone;  // the failing chunk nearest the start
  LanesEnd failure = LanesEnd::done;
  uint64_t told_end = kNone;  // after a failure, the first chunk not told of
  int error = 0;
  bool abandoned = false;  // the caller's thread is leaving: take no more chunks
  std::array<LaneState, kLanes> lanes;

  // A chunk that could not be read is not told of; one that could not be
  // written was transformed, and is, as a run in turn would have told it.
  void fail(uint64_t chunk, LanesEnd kind, int number) {
    if (chunk < failed) {
      failed = chunk;
      failure = kind;
      error = number;
      told_end = kind == LanesEnd::read_failed ? chunk : chunk + 1;
    }
  }
  // The chunks that can be told of, in order, end before the first one a
  // lane holds untransformed, after the first one being written (its write
  // may still fail), and at the first failure and the source's end.
  uint64_t transformed_before() const {
    uint64_t end = std::min({next, told_end, last == kNone ? kNone : last + 1});
    for (const LaneState& lane : lanes)
      if (lane.chunk != kNone) end = std::min(end, lane.transformed ? lane.chunk + 1 : lane.chunk);
    return end;
  }
};

// One lane's loop: take a chunk, read it, transform it, wait until every
// earlier chunk is known to be read in full, write it; `between` runs after
// each chunk.
template <typename Between>
void run_lane(Lanes& l, int index, uint8_t* buffer, const LaneRead& read, const LaneTransform& transform,
              const LaneWrite& write, Between between) {
  LaneState& me = l.lanes[static_cast<std::size_t>(index)];
  const LaneState& other = l.lanes[static_cast<std::size_t>(1 - index)];
  for (;;) {
    uint64_t chunk = 0;
    {
      const std::lock_guard hold(l.lock);
      if (l.abandoned || l.failed != kNone || l.last != kNone) return;
      chunk = l.next++;
      me = LaneState{chunk, false, false};
    }
    int error = 0;
    const int64_t got = read(chunk * l.capacity, buffer, l.capacity, error);
    const bool short_chunk = got >= 0 && static_cast<std::size_t>(got) < l.capacity;
    {
      const std::lock_guard hold(l.lock);
      me.read_over = true;
      if (got < 0) l.fail(chunk, LanesEnd::read_failed, error);
      if (short_chunk && chunk < l.last) {
        l.last = chunk;
        l.last_count = static_cast<std::size_t>(got);
      }
    }
    l.changed.notify_all();
    if (got < 0) break;

    const auto count = static_cast<std::size_t>(got);
    transform(buffer, count, short_chunk);
    {
      std::unique_lock hold(l.lock);
      me.transformed = true;
      l.changed.wait(hold, [&] { return l.abandoned || other.chunk > chunk || other.read_over; });
      // An earlier chunk was the end or failed: this one is not the file's.
      if (l.abandoned || l.last < chunk || l.failed < chunk) break;
    }
    if (!write(chunk * l.capacity, buffer, count, error)) {
      const std::lock_guard hold(l.lock);
      l.fail(chunk, LanesEnd::write_failed, error);
      break;
    }
    {
      const std::lock_guard hold(l.lock);
      me = LaneState{};
    }
    l.changed.notify_all();
    between();
    if (short_chunk) return;
  }
  {
    const std::lock_guard hold(l.lock);
    me = LaneState{};
  }
  l.changed.notify_all();
}

// Tells the caller of every chunk transformed since the last time, in order.
void tell_transformed(Lanes& l, uint64_t& told, const LaneTransformed& transformed) {
  uint64_t end = 0;
  uint64_t last = kNone;
  std::size_t last_count = 0;
  {
    const std::lock_guard hold(l.lock);
    end = l.transformed_before();
    last = l.last;
    last_count = l.last_count;
  }
  for (; told < end; ++told) transformed(told == last ? last_count : l.capacity, told == last);
}

// Ends the second lane when the caller's loop is left by an exception (from
// the transformation or the telling): it takes no more chunks, and one
// waiting on the caller's chunk goes on. A loop that ends as it should
// joins the lane itself, which then finishes its chunk.
struct SecondLane {
  Lanes& l;
  std::thread thread;
  ~SecondLane() {
    if (!thread.joinable()) return;
    {
      const std::lock_guard hold(l.lock);
      l.abandoned = true;
    }
    l.changed.notify_all();
    thread.join();
  }
};

}  // namespace

LanesResult run_chunk_lanes(const LaneRead& read, const LaneTransform& transform, const LaneWrite& write,
                            const LaneTransformed& transformed, std::size_t capacity) {
  Lanes l;
  l.capacity = capacity;
  std::array<std::unique_ptr<uint8_t[]>, kLanes> buffers;
  try {
    for (auto& buffer : buffers) buffer = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  } catch (const std::bad_alloc&) {
    return {LanesEnd::no_memory, 0, 0};
  }

  uint64_t told = 0;
  {
    SecondLane second{l, {}};
    try {
      second.thread = std::thread([&] {
        host::block_signals_in_worker_thread();
        run_lane(l, 1, buffers[1].get(), read, transform, write, [] {});
      });
    } catch (const std::system_error&) {
      return {LanesEnd::not_started, 0, 0};  // nothing was read yet: the caller goes on without threads
    }
    // This thread's lane, telling of what both lanes have transformed as it goes.
    run_lane(l, 0, buffers[0].get(), read, transform, write, [&] { tell_transformed(l, told, transformed); });
    second.thread.join();
  }
  // The second lane has ended: whatever it did is told too.
  tell_transformed(l, told, transformed);

  LanesResult result;
  result.end = l.failure;
  result.error = l.error;
  if (result.end == LanesEnd::done) {
    const uint64_t full = l.last == kNone ? told : std::min(told, l.last);
    result.bytes = full * capacity + (l.last != kNone && told > l.last ? l.last_count : 0);
  }
  return result;
}
