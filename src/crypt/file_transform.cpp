#include "crypt/file_transform.h"

#include <algorithm>
#include <memory>
#include <new>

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

// Fills the buffer from the source. A short read is not the end of the file
// and is followed by another read; only a read of 0 bytes is. The count
// read, short of `capacity` only at the end; -1 when a read failed.
int64_t fill_chunk(dos::File& source, uint8_t* buffer, std::size_t capacity) {
  std::size_t filled = 0;
  while (filled < capacity) {
    const int32_t got = source.read(buffer + filled, static_cast<uint32_t>(capacity - filled));
    if (got < 0) return -1;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<int64_t>(filled);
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

}  // namespace

TransformResult transform_file(dos::File& source, dos::File& destination, const TransformSettings& settings,
                               const BlockObserver& observer) {
  for (const std::size_t capacity : {kTransformChunkBytes, kBlockBytes}) {
    if (Buffer buffer = take_buffer(capacity))
      return transform_in_turn(source, destination, settings, observer, buffer.get(), capacity);
  }
  TransformResult result;
  result.status = TransformStatus::no_memory;
  return result;
}
