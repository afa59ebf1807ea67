#include "crypt/file_transform.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

constexpr std::size_t kBlockBytes = static_cast<std::size_t>(kCipherBlockBytes);
static_assert(kTransformChunkBytes % kBlockBytes == 0, "a chunk holds whole blocks only");
static_assert(kTransformChunkBytes <= INT32_MAX, "a chunk is one DOS read");

using Buffer = std::unique_ptr<uint8_t[]>;

Buffer take_buffer(std::size_t size) {
  try {
    return std::make_unique_for_overwrite<uint8_t[]>(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Transforms the blocks of one chunk of `count` bytes read from the file and
// tells the observer of each. A chunk shorter than `capacity` is the file's
// last: it ends with the block that is not full, of 0 bytes when the file
// ends on a block boundary.
void transform_chunk(uint8_t* bytes, std::size_t count, std::size_t capacity, const TransformSettings& settings,
                     const BlockObserver& observer, TransformResult& result) {
  const bool last_chunk = count < capacity;
  for (std::size_t at = 0; at < count || (last_chunk && at == count);) {
    const std::size_t n = std::min(kBlockBytes, count - at);
    const auto size = static_cast<int16_t>(n);
    cipher_block(bytes + at, size, settings.key, settings.method, settings.mode);
    ++result.blocks;
    if (observer) observer(BlockTrace{result.blocks, size});
    at += n;
    if (n < kBlockBytes) break;
  }
}

// Writes a chunk; false when the destination took fewer bytes or failed.
bool write_chunk(dos::File& destination, const uint8_t* bytes, std::size_t count, uint64_t& written) {
  if (count == 0) return true;
  const int32_t put = destination.write(bytes, static_cast<uint32_t>(count));
  if (put > 0) written += static_cast<uint64_t>(put);
  return put >= 0 && static_cast<std::size_t>(put) == count;
}

// One buffer, reading and writing in turn with the transformation.
TransformResult transform_in_turn(dos::File& source, dos::File& destination, const TransformSettings& settings,
                                  const BlockObserver& observer, uint8_t* buffer, std::size_t capacity) {
  TransformResult result;
  for (;;) {
    const int32_t got = source.read(buffer, static_cast<uint32_t>(capacity));
    if (got < 0) {
      result.status = TransformStatus::read_failed;
      return result;
    }
    const auto count = static_cast<std::size_t>(got);
    result.bytes_read += count;
    transform_chunk(buffer, count, capacity, settings, observer, result);
    if (!write_chunk(destination, buffer, count, result.bytes_written)) {
      result.status = TransformStatus::write_failed;
      return result;
    }
    if (count < capacity) return result;
  }
}

// The reading, the cipher and the writing on a second thread, while the
// calling thread runs the observer (which draws on the screen) for the
// blocks done so far. The data stays with the one thread that reads,
// transforms and writes it; the calling thread learns only how many blocks
// are done and the size of the last, since every other block is full.
class ParallelObserver {
 public:
  ParallelObserver(dos::File& source, dos::File& destination, const TransformSettings& settings)
      : source_(source), destination_(destination), settings_(settings) {}
  ~ParallelObserver() { stop_and_join(); }
  ParallelObserver(const ParallelObserver&) = delete;
  ParallelObserver& operator=(const ParallelObserver&) = delete;

  // False when the buffer or the thread cannot be had; nothing was read then.
  bool start() {
    buffer_ = take_buffer(kTransformChunkBytes);
    if (!buffer_) return false;
    try {
      worker_ = std::thread([this] { run_file_loop(); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  TransformResult run(const BlockObserver& observer) {
    uint64_t shown = 0;
    for (;;) {
      uint64_t done = 0;
      uint64_t last_block = 0;
      int16_t last_size = 0;
      bool finished = false;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return blocks_done_ > shown || finished_; });
        done = blocks_done_;
        last_block = last_block_;
        last_size = last_size_;
        finished = finished_;
      }
      for (; shown < done; ++shown) {
        const uint64_t number = shown + 1;
        observer(BlockTrace{number, number == last_block ? last_size : kCipherBlockBytes});
      }
      if (finished && shown == done) break;
    }
    worker_.join();
    return result_;
  }

 private:
  void run_file_loop() {
    TransformResult& result = result_;
    for (;;) {
      const int32_t got = source_.read(buffer_.get(), static_cast<uint32_t>(kTransformChunkBytes));
      if (got < 0) {
        result.status = TransformStatus::read_failed;
        break;
      }
      const auto count = static_cast<std::size_t>(got);
      result.bytes_read += count;
      TransformResult chunk{};
      int16_t last_size = kCipherBlockBytes;
      transform_chunk(buffer_.get(), count, kTransformChunkBytes, settings_, [&](const BlockTrace& block) {
        last_size = block.size;
      }, chunk);
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
        result.blocks += chunk.blocks;
        if (last_size < kCipherBlockBytes) {
          last_block_ = result.blocks;
          last_size_ = last_size;
        }
        blocks_done_ = result.blocks;
        changed_.notify_all();
      }
      if (!write_chunk(destination_, buffer_.get(), count, result.bytes_written)) {
        result.status = TransformStatus::write_failed;
        break;
      }
      if (count < kTransformChunkBytes) break;
    }
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }

  // Left early (the observer threw): the file loop stops at its next chunk.
  void stop_and_join() {
    if (!worker_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    worker_.join();
  }

  dos::File& source_;
  dos::File& destination_;
  const TransformSettings& settings_;
  Buffer buffer_;
  std::thread worker_;
  TransformResult result_;  // the file loop's own until it has finished
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t blocks_done_ = 0;
  uint64_t last_block_ = 0;  // the number of the block that is not full, once known
  int16_t last_size_ = 0;
  bool finished_ = false;
  bool stop_ = false;
};

}  // namespace

TransformResult transform_file(dos::File& source, dos::File& destination, const TransformSettings& settings,
                               const BlockObserver& observer) {
  if (observer && settings.observe_in_parallel) {
    ParallelObserver parallel(source, destination, settings);
    if (parallel.start()) return parallel.run(observer);
  }
  for (const std::size_t capacity : {kTransformChunkBytes, kBlockBytes}) {
    if (Buffer buffer = take_buffer(capacity))
      return transform_in_turn(source, destination, settings, observer, buffer.get(), capacity);
  }
  TransformResult result;
  result.status = TransformStatus::no_memory;
  return result;
}
