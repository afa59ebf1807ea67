#include "crypt/file_transform.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "crypt/chunk_lanes.h"
#include "platform/host/host_cpus.h"
#include "platform/host/stream_files.h"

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

bool stop_asked(const TransformSettings& settings) {
  return settings.stop != nullptr && settings.stop->load(std::memory_order_relaxed);
}

// Calls `each(at, n)` for the blocks of a chunk of `count` bytes in turn. A
// chunk shorter than the chunks before it (`last`) is the file's last: it
// ends with the block that is not full, of 0 bytes when the file ends on a
// block boundary.
template <typename Each>
void for_each_block(std::size_t count, bool last, Each each) {
  for (std::size_t at = 0; at < count || (last && at == count);) {
    const std::size_t n = std::min(kBlockBytes, count - at);
    each(at, n);
    at += n;
    if (n < kBlockBytes) break;
  }
}

void cipher_chunk(uint8_t* bytes, std::size_t count, bool last, const TransformSettings& settings) {
  for_each_block(count, last, [&](std::size_t at, std::size_t n) {
    cipher_block(bytes + at, static_cast<int16_t>(n), settings.key, settings.method, settings.mode);
  });
}

void tell_blocks(std::size_t count, bool last, const BlockObserver& observer, TransformResult& result) {
  for_each_block(count, last, [&](std::size_t, std::size_t n) {
    ++result.blocks;
    if (observer) observer(BlockTrace{result.blocks, static_cast<int16_t>(n)});
  });
}

// Transforms the blocks of one chunk of `count` bytes read from the file,
// then tells the observer of each.
void transform_chunk(uint8_t* bytes, std::size_t count, std::size_t capacity, const TransformSettings& settings,
                     const BlockObserver& observer, TransformResult& result) {
  cipher_chunk(bytes, count, count < capacity, settings);
  tell_blocks(count, count < capacity, observer, result);
}

// Writes a chunk; false when the destination took fewer bytes or failed.
bool write_chunk(dos::File& destination, const uint8_t* bytes, std::size_t count, uint64_t& written) {
  if (count == 0) return true;
  const int32_t put = destination.write(bytes, static_cast<uint32_t>(count));
  if (put > 0) written += static_cast<uint64_t>(put);
  return put >= 0 && static_cast<std::size_t>(put) == count;
}

// Reads until the chunk is full or the source ends (a read of 0 bytes): a
// short read that is not the end is followed by another. -1 on an error,
// even after some bytes, since the chunk would be taken for the last.
int64_t fill_chunk(dos::File& source, uint8_t* buffer, std::size_t capacity) {
  std::size_t count = 0;
  while (count < capacity) {
    const int32_t got = source.read(buffer + count, static_cast<uint32_t>(capacity - count));
    if (got < 0) return -1;
    if (got == 0) break;
    count += static_cast<std::size_t>(got);
  }
  return static_cast<int64_t>(count);
}

// One buffer, reading and writing in turn with the transformation.
TransformResult transform_in_turn(dos::File& source, dos::File& destination, const TransformSettings& settings,
                                  const BlockObserver& observer, uint8_t* buffer, std::size_t capacity,
                                  OutputSample* sample) {
  TransformResult result;
  for (;;) {
    if (stop_asked(settings)) {
      result.status = TransformStatus::stopped;
      return result;
    }
    const int64_t got = fill_chunk(source, buffer, capacity);
    if (got < 0) {
      result.status = TransformStatus::read_failed;
      result.error = dos::last_error();
      return result;
    }
    const auto count = static_cast<std::size_t>(got);
    result.bytes_read += count;
    transform_chunk(buffer, count, capacity, settings, observer, result);
    if (sample != nullptr) sample->take(result.bytes_read - count, buffer, count);
    if (!write_chunk(destination, buffer, count, result.bytes_written)) {
      result.status = TransformStatus::write_failed;
      result.error = dos::last_error();
      return result;
    }
    if (count < capacity) return result;
  }
}

// Two lanes, each reading, transforming and writing chunks of its own at
// their places; nullopt when that could not start (nothing was read then).
// Both files' positions end where a run in turn leaves them.
std::optional<TransformResult> transform_in_lanes(dos::File& source, dos::File& destination,
                                                  const TransformSettings& settings, const BlockObserver& observer,
                                                  OutputSample* sample) {
  const int64_t source_start = dos::seek_file64(source.handle(), 0, 1);
  const int64_t destination_start = dos::seek_file64(destination.handle(), 0, 1);
  if (source_start < 0 || destination_start < 0) return std::nullopt;
  TransformResult result;
  // Counted on both threads, read here once they have ended.
  std::atomic<uint64_t> bytes_read = 0;
  std::atomic<uint64_t> bytes_written = 0;
  // A stop is met as a read that fails: no lane takes another chunk.
  std::atomic<bool> stopped = false;
  const LanesResult lanes = run_chunk_lanes(
      [&](uint64_t offset, uint8_t* buffer, std::size_t capacity, int& error) {
        if (stop_asked(settings)) {
          stopped = true;
          return int64_t{-1};
        }
        // Short only at the end of the file: the call reads on after a short read.
        const int32_t got = dos::read_file_at(source.handle(), static_cast<int64_t>(offset) + source_start, buffer,
                                              static_cast<uint32_t>(capacity));
        if (got < 0) {
          error = dos::last_error();
          return int64_t{-1};
        }
        bytes_read += static_cast<uint64_t>(got);
        return int64_t{got};
      },
      [&](uint8_t* bytes, std::size_t count, bool last) { cipher_chunk(bytes, count, last, settings); },
      [&](uint64_t offset, const uint8_t* bytes, std::size_t count, int& error) {
        if (count == 0) return true;
        // Only the first chunk reaches the sample, so one thread writes it;
        // it is read once both have ended.
        if (sample != nullptr) sample->take(offset, bytes, count);
        const int32_t put = dos::write_file_at(destination.handle(), static_cast<int64_t>(offset) + destination_start,
                                               bytes, static_cast<uint32_t>(count));
        if (put > 0) bytes_written += static_cast<uint64_t>(put);
        if (put >= 0 && static_cast<std::size_t>(put) == count) return true;
        error = dos::last_error();
        return false;
      },
      [&](std::size_t count, bool last) { tell_blocks(count, last, observer, result); }, kTransformChunkBytes);
  if (lanes.end == LanesEnd::no_memory || lanes.end == LanesEnd::not_started) return std::nullopt;
  result.bytes_read = bytes_read;
  result.bytes_written = bytes_written;
  if (lanes.end == LanesEnd::read_failed)
    result.status = stopped ? TransformStatus::stopped : TransformStatus::read_failed;
  if (lanes.end == LanesEnd::write_failed) result.status = TransformStatus::write_failed;
  result.error = lanes.error;
  if (result.status == TransformStatus::done) {
    dos::seek_file64(source.handle(), source_start + static_cast<int64_t>(lanes.bytes), 0);
    dos::seek_file64(destination.handle(), destination_start + static_cast<int64_t>(lanes.bytes), 0);
  }
  return result;
}

// A file too small to fill the lanes' first chunks gains less from a second
// thread than starting it costs.
bool overlap_pays(const dos::File& source) {
  const int64_t position = dos::seek_file64(source.handle(), 0, 1);
  const int64_t length = source.length64();
  return position >= 0 && length - position >= static_cast<int64_t>(kLanesLeastChunks * kTransformChunkBytes);
}

}  // namespace

void OutputSample::take(uint64_t offset, const uint8_t* written, std::size_t count) {
  if (offset >= bytes.size()) return;
  const std::size_t at = static_cast<std::size_t>(offset);
  const std::size_t kept = std::min(count, bytes.size() - at);
  std::memcpy(bytes.data() + at, written, kept);
  size = std::max(size, at + kept);
}

TransformResult transform_file(dos::File& source, dos::File& destination, const TransformSettings& settings,
                               const BlockObserver& observer, OutputSample* sample) {
  // Two lanes only from a file into a file, which both take reads and writes
  // at places (doc/decisions/0003-two-lanes-only-from-a-file-into-a-file.md).
  // The cheaper checks first: a run of many small files asks only those.
  if (host::usable_cpus() > 1 && host::is_regular_file(source) && overlap_pays(source) &&
      host::writes_in_place(destination)) {
    if (auto result = transform_in_lanes(source, destination, settings, observer, sample)) return *result;
  }
  for (const std::size_t capacity : {kTransformChunkBytes, kBlockBytes}) {
    if (Buffer buffer = take_buffer(capacity))
      return transform_in_turn(source, destination, settings, observer, buffer.get(), capacity, sample);
  }
  TransformResult result;
  result.status = TransformStatus::no_memory;
  return result;
}
