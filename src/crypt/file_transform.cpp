#include "crypt/file_transform.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr std::size_t kBlockBytes = static_cast<std::size_t>(kCipherBlockBytes);
static_assert(kTransformChunkBytes % kBlockBytes == 0, "a chunk holds whole blocks only");
static_assert(kTransformChunkBytes <= INT32_MAX, "a chunk is one DOS read");

struct ChunkBuffer {
  std::unique_ptr<uint8_t[]> bytes;
  std::size_t size = 0;
};

// A full chunk, or a single block when memory is short.
ChunkBuffer take_buffer() {
  for (const std::size_t size : {kTransformChunkBytes, kBlockBytes}) {
    try {
      return {std::make_unique_for_overwrite<uint8_t[]>(size), size};
    } catch (const std::bad_alloc&) {
    }
  }
  return {};
}

}  // namespace

TransformResult transform_file(dos::File& source, dos::File& destination, const TransformSettings& settings,
                               const BlockObserver& observer) {
  TransformResult result;
  ChunkBuffer buffer = take_buffer();
  if (!buffer.bytes) {
    result.status = TransformStatus::no_memory;
    return result;
  }

  for (;;) {
    const int32_t got = source.read(buffer.bytes.get(), static_cast<uint32_t>(buffer.size));
    if (got < 0) {
      result.status = TransformStatus::read_failed;
      return result;
    }
    const auto count = static_cast<std::size_t>(got);
    result.bytes_read += count;
    // A short read is the end of the file; it closes with the block that is
    // not full, of 0 bytes when the file ends on a block boundary.
    const bool last_chunk = count < buffer.size;
    for (std::size_t at = 0; at < count || (last_chunk && at == count);) {
      const std::size_t n = std::min(kBlockBytes, count - at);
      const auto size = static_cast<int16_t>(n);
      cipher_block(buffer.bytes.get() + at, size, settings.key, settings.method, settings.mode);
      ++result.blocks;
      if (observer) observer(BlockTrace{result.blocks, size});
      at += n;
      if (n < kBlockBytes) break;
    }
    if (count > 0) {
      const int32_t put = destination.write(buffer.bytes.get(), static_cast<uint32_t>(count));
      if (put > 0) result.bytes_written += static_cast<uint64_t>(put);
      if (put < 0 || static_cast<std::size_t>(put) != count) {
        result.status = TransformStatus::write_failed;
        return result;
      }
    }
    if (last_chunk) return result;
  }
}
