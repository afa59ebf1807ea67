// Reading a file for the counts, on one thread or on two.
#include "stats/byte_count_parts.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace byte_count {
namespace {

constexpr uint64_t kToTheEnd = std::numeric_limits<uint64_t>::max();
// The back part's blocks begin on a page boundary of the file, so that both
// parts copy whole pages.
constexpr uint64_t kPartAlign = 4096;
// Set in the back part's published count once it has finished.
constexpr uint64_t kBackDone = uint64_t{1} << 63;

enum class PartEnd : uint8_t { reached, end_of_file, read_error };

// A stretch of the file and the counts of its bytes.
struct Part {
  uint64_t begin = 0;
  uint64_t end = kToTheEnd;
  ByteCounts counts;
  PartEnd how = PartEnd::reached;
};

void add_counts(ByteCounts& into, const ByteCounts& from) {
  for (int v = 0; v < kByteValues; ++v)
    into.counts[static_cast<std::size_t>(v)] += from.counts[static_cast<std::size_t>(v)];
  into.total += from.total;
  into.byte_sum += from.byte_sum;
}

// Reads and counts a part chunk by chunk until its end, the file's end or an
// error; `after_chunk(counted)` follows every chunk, and false from
// `keep_going` stops before the next read.
template <class AfterChunk, class KeepGoing>
void count_part(const ReadAt& read_at, uint8_t* buffer, uint32_t chunk, Part& part, AfterChunk&& after_chunk,
                KeepGoing&& keep_going) {
  for (uint64_t offset = part.begin; offset < part.end && keep_going();) {
    const auto want = static_cast<uint32_t>(std::min<uint64_t>(chunk, part.end - offset));
    const int32_t got = read_at(offset, buffer, want);
    if (got < 0) {
      part.how = PartEnd::read_error;
      return;
    }
    if (got == 0) {
      part.how = PartEnd::end_of_file;
      return;
    }
    count_bytes(part.counts, std::span<const uint8_t>(buffer, static_cast<std::size_t>(got)));
    offset += static_cast<uint64_t>(got);
    after_chunk(part.counts.total);
  }
}

// Tells the caller's progress of a new total, once per total.
class Shown {
 public:
  Shown(const CountProgress& progress, uint64_t total) : progress_(progress), shown_(total) {}
  void show(uint64_t total) {
    if (!progress_ || total == shown_) return;
    shown_ = total;
    progress_(total);
  }

 private:
  const CountProgress& progress_;
  uint64_t shown_;
};

Outcome count_one_part(const ReadAt& read_at, uint64_t start, ByteCounts& counts, const CountProgress& progress,
                       uint32_t chunk) {
  const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(chunk);
  Shown shown(progress, counts.total);
  const uint64_t base = counts.total;
  Part part;
  part.begin = start;
  count_part(
      read_at, buffer.get(), chunk, part, [&](uint64_t counted) { shown.show(base + counted); }, [] { return true; });
  add_counts(counts, part.counts);
  return {part.how != PartEnd::read_error, part.counts.total};
}

// What is left between the two parts: the front takes chunks from the low
// end, the back takes blocks from the high end, so neither waits for the
// other however their speeds differ, and they meet where the work ends.
class Middle {
 public:
  Middle(uint64_t low, uint64_t high) : low_(low), high_(high) {}

  // The next chunk at the low end, empty once the parts have met.
  std::pair<uint64_t, uint64_t> take_front(uint32_t chunk) {
    const std::scoped_lock lock(mutex_);
    const uint64_t begin = low_;
    low_ = std::min<uint64_t>(high_, low_ + chunk);
    return {begin, low_};
  }

  // The next block at the high end: at most kBackBlock chunks and at most
  // half of what is left, the rest whole once that is under two chunks, so
  // the front's last chunk and the back's last block end close together.
  std::pair<uint64_t, uint64_t> take_back(uint32_t chunk) {
    const std::scoped_lock lock(mutex_);
    const uint64_t end = high_;
    const uint64_t size = std::min<uint64_t>(uint64_t{kBackBlock} * chunk, (high_ - low_) / 2);
    high_ = size < chunk ? low_ : std::max(low_, (high_ - size) / kPartAlign * kPartAlign);
    return {high_, end};
  }

 private:
  // Reading forward through a few MiB at a time keeps the system's
  // read-ahead working for the back part too.
  static constexpr uint32_t kBackBlock = 16;
  std::mutex mutex_;
  uint64_t low_;
  uint64_t high_;
};

// The back part's blocks, highest first; the first one reads on past the
// expected end until a read gives 0, so bytes added meanwhile are counted. A
// block that ends early or fails holds the first end or error met in the
// file's order so far: the higher blocks' bytes come after it and are let go.
template <class AfterChunk, class KeepGoing>
void count_back(const ReadAt& read_at, uint8_t* buffer, uint32_t chunk, Middle& middle, Part& back,
                AfterChunk&& after_chunk, KeepGoing&& keep_going) {
  bool first = true;
  while (keep_going()) {
    const auto [begin, end] = middle.take_back(chunk);
    if (begin == end && !first) return;
    Part block;
    block.begin = begin;
    block.end = first ? kToTheEnd : end;
    count_part(
        read_at, buffer, chunk, block, [&](uint64_t counted) { after_chunk(back.counts.total + counted); }, keep_going);
    if (block.how != PartEnd::reached && !(first && block.how == PartEnd::end_of_file)) {
      back.counts = block.counts;
      back.how = block.how;
      return;
    }
    add_counts(back.counts, block.counts);
    first = false;
  }
}

Outcome count_two_parts(const ReadAt& read_at, uint64_t start, uint64_t expected, ByteCounts& counts,
                        const CountProgress& progress, uint32_t chunk) {
  const auto buffers = std::make_unique_for_overwrite<uint8_t[]>(std::size_t{2} * chunk);
  Middle middle(start, start + expected);
  Part front;
  Part back;
  // The back part's bytes counted so far, with kBackDone once it has ended.
  std::atomic<uint64_t> back_state{0};
  const auto publish = [&back_state](uint64_t state) {
    back_state.store(state, std::memory_order_release);
    back_state.notify_one();
  };
  std::jthread worker;
  try {
    // Stopped when the front part fails (its bytes would not be used) or on
    // the way out of an exception, which would not wait for it otherwise.
    worker = std::jthread([&](const std::stop_token& stop) {
      count_back(read_at, buffers.get() + chunk, chunk, middle, back, publish, [&] { return !stop.stop_requested(); });
      publish(back.counts.total | kBackDone);
    });
  } catch (const std::system_error&) {
    return count_one_part(read_at, start, counts, progress, chunk);  // no second thread to be had
  }

  Shown shown(progress, counts.total);
  const uint64_t base = counts.total;
  const auto back_counted = [&] { return back_state.load(std::memory_order_acquire) & ~kBackDone; };
  // The front's chunks follow one another, so their counts add up in place.
  while (front.how == PartEnd::reached) {
    std::tie(front.begin, front.end) = middle.take_front(chunk);
    if (front.begin == front.end) break;
    count_part(
        read_at, buffers.get(), chunk, front, [&](uint64_t counted) { shown.show(base + counted + back_counted()); },
        [] { return true; });
  }
  // The back's bytes follow the front's only when the front was read whole.
  if (front.how != PartEnd::reached) worker.request_stop();
  for (uint64_t state = back_state.load(std::memory_order_acquire); (state & kBackDone) == 0;
       state = back_state.load(std::memory_order_acquire)) {
    if (front.how == PartEnd::reached) shown.show(base + front.counts.total + state);
    back_state.wait(state, std::memory_order_acquire);
  }
  worker.join();

  add_counts(counts, front.counts);
  Outcome outcome{front.how != PartEnd::read_error, front.counts.total};
  if (front.how == PartEnd::reached) {
    add_counts(counts, back.counts);
    outcome = {back.how != PartEnd::read_error, front.counts.total + back.counts.total};
  }
  shown.show(counts.total);
  return outcome;
}

}  // namespace

Outcome count_source(const ReadAt& read_at, uint64_t start, uint64_t expected, ByteCounts& counts,
                     const CountProgress& progress, const Plan& plan) {
  const uint32_t chunk = std::max<uint32_t>(plan.chunk_bytes, 1);
  if (!plan.two_parts) return count_one_part(read_at, start, counts, progress, chunk);
  return count_two_parts(read_at, start, expected, counts, progress, chunk);
}

bool count_file_planned(const dos::File& file, ByteCounts& counts, const CountProgress& progress, const Plan& plan,
                        const std::atomic<bool>* stop) {
  const int handle = file.handle();
  const auto stopped = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };
  if (plan.two_parts) {
    const int64_t start = dos::seek_file64(handle, 0, 1);
    const int64_t length = dos::file_length64(handle);
    if (start >= 0 && length >= 0) {
      const ReadAt read_at = [handle, stopped](uint64_t offset, uint8_t* buffer, uint32_t count) {
        return stopped() ? -1 : dos::read_file_at(handle, static_cast<int64_t>(offset), buffer, count);
      };
      const uint64_t expected = length > start ? static_cast<uint64_t>(length - start) : 0;
      const Outcome outcome = count_source(read_at, static_cast<uint64_t>(start), expected, counts, progress, plan);
      (void)dos::seek_file64(handle, start + static_cast<int64_t>(outcome.counted), 0);
      return outcome.ok;
    }
  }
  // Read in order from the file's position, which moves with the reads.
  const ReadAt read_next = [handle, stopped](uint64_t, uint8_t* buffer, uint32_t count) {
    return stopped() ? -1 : dos::read_file(handle, buffer, count);
  };
  return count_source(read_next, 0, 0, counts, progress, Plan{.two_parts = false, .chunk_bytes = plan.chunk_bytes}).ok;
}

}  // namespace byte_count
