#include "crypt/file_transform.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "crypt/chunk_pipeline.h"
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
                                  const BlockObserver& observer, uint8_t* buffer, std::size_t capacity) {
  TransformResult result;
  for (;;) {
    const int64_t got = fill_chunk(source, buffer, capacity);
    if (got < 0) {
      result.status = TransformStatus::read_failed;
      result.error = dos::last_error();
      return result;
    }
    const auto count = static_cast<std::size_t>(got);
    result.bytes_read += count;
    transform_chunk(buffer, count, capacity, settings, observer, result);
    if (!write_chunk(destination, buffer, count, result.bytes_written)) {
      result.status = TransformStatus::write_failed;
      result.error = dos::last_error();
      return result;
    }
    if (count < capacity) return result;
  }
}

// Reading and writing on threads of their own while this thread transforms;
// nullopt when that could not start (nothing was read then).
std::optional<TransformResult> transform_overlapped(dos::File& source, dos::File& destination,
                                                    const TransformSettings& settings, const BlockObserver& observer) {
  TransformResult result;
  // Counted and recorded on the workers' threads, read here once they have ended.
  uint64_t bytes_read = 0;
  int read_error = 0;
  int write_error = 0;
  const PipelineEnd end = run_chunk_pipeline(
      [&](uint8_t* buffer, std::size_t capacity) {
        const int64_t got = fill_chunk(source, buffer, capacity);
        if (got > 0) bytes_read += static_cast<uint64_t>(got);
        if (got < 0) read_error = dos::last_error();
        return got;
      },
      [&](uint8_t* bytes, std::size_t count) {
        transform_chunk(bytes, count, kTransformChunkBytes, settings, observer, result);
      },
      [&](const uint8_t* bytes, std::size_t count) {
        if (write_chunk(destination, bytes, count, result.bytes_written)) return true;
        write_error = dos::last_error();
        return false;
      },
      kTransformChunkBytes);
  if (end == PipelineEnd::no_memory || end == PipelineEnd::not_started) return std::nullopt;
  result.bytes_read = bytes_read;
  if (end == PipelineEnd::read_failed) {
    result.status = TransformStatus::read_failed;
    result.error = read_error;
  }
  if (end == PipelineEnd::write_failed) {
    result.status = TransformStatus::write_failed;
    result.error = write_error;
  }
  return result;
}

// A file too small to fill the pipeline's chunks gains less from a second
// thread than starting it costs.
bool overlap_pays(const dos::File& source) {
  const int64_t position = dos::seek_file64(source.handle(), 0, 1);
  const int64_t length = source.length64();
  return position >= 0 && length - position >= static_cast<int64_t>(kPipelineBuffers * kTransformChunkBytes);
}

}  // namespace

TransformResult transform_file(dos::File& source, dos::File& destination, const TransformSettings& settings,
                               const BlockObserver& observer) {
  // Only a file is read ahead on a thread of its own: a reader blocked on a
  // pipe that no writer ever fills would keep a failed run from ending.
  if (pipeline_worthwhile() && host::is_regular_file(source) && overlap_pays(source)) {
    if (auto result = transform_overlapped(source, destination, settings, observer)) return *result;
  }
  for (const std::size_t capacity : {kTransformChunkBytes, kBlockBytes}) {
    if (Buffer buffer = take_buffer(capacity))
      return transform_in_turn(source, destination, settings, observer, buffer.get(), capacity);
  }
  TransformResult result;
  result.status = TransformStatus::no_memory;
  return result;
}
