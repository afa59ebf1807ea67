#include "files/wipe_engine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "platform/dos/dos_files.h"

namespace {

// Large enough that the writes cost little beside the disk itself.
constexpr uint32_t kBlockBytes = 1u << 20;

void report(const WipeProgress& progress, const WipeStep& step) {
  if (progress) progress(step);
}

// Past a write that failed, the overwrite goes on at the next boundary of
// this many bytes (a page, and a block of most file systems), so one bad
// place costs little of the rest.
constexpr int64_t kSkipBytes = 4096;

// Writes the byte over [start, end); false when any part of it failed,
// after trying every part.
// `written` hears how far into the file the pattern has got after each chunk.
bool overwrite_range(dos::File& file, int64_t start, int64_t end, std::span<const uint8_t> block,
                     const WipeWritten& written) {
  bool complete = true;
  for (int64_t at = start; at < end;) {
    const auto chunk = static_cast<uint32_t>(std::min<int64_t>(end - at, static_cast<int64_t>(block.size())));
    const int32_t put = file.seek64(at, 0) == at ? file.write(block.data(), chunk) : -1;
    if (put == static_cast<int32_t>(chunk)) {
      at += chunk;
      if (written) written(static_cast<uint64_t>(at));
      continue;
    }
    complete = false;
    if (put > 0) {
      at += put;  // the rest of the chunk is tried again, on its own
    } else {
      at = std::min(end, (at / kSkipBytes + 1) * kSkipBytes);
    }
  }
  return complete;
}

// Writes the byte over every stretch of data in the first `length` bytes
// and forces it to the disk; false on any shortfall.
bool overwrite(dos::File& file, uint64_t length, uint8_t byte, std::span<uint8_t> block, const WipeWritten& written) {
  std::memset(block.data(), byte, block.size());
  const auto end = static_cast<int64_t>(length);
  bool complete = true;
  for (int64_t at = 0; at < end;) {
    const auto extent = dos::next_data_extent(file.handle(), at, end);
    if (!extent) break;
    if (!overwrite_range(file, extent->start, extent->end, block, written)) complete = false;
    at = extent->end;
  }
  // Each pattern reaches the disk before the next one starts; otherwise the
  // cache would keep only the last one.
  return file.flush() && complete;
}

}  // namespace

WipeResult wipe_and_delete(const char* dos_path, const WipeProgress& progress) {
  const auto file = dos::resolve_host_file(dos_path);
  if (!file) return WipeResult::not_opened;
  return wipe_and_delete(*file, progress);
}

WipeResult wipe_and_delete(const dos::HostFile& host_file, const WipeProgress& progress) {
  dos::File file(dos::open_host_file_for_update(host_file));
  if (!file) return WipeResult::not_opened;
  return wipe_and_delete(
      file,
      [&host_file](const dos::FileIdentity& wiped) {
        int error = 0;
        return dos::remove_host_file(dos::HostFile{host_file.dir, host_file.name, wiped}, error);
      },
      progress);
}

WipeResult wipe_and_delete(dos::File& file, const WipeDelete& delete_file, const WipeProgress& progress,
                           const WipeWritten& written) {
  if (!file) return WipeResult::not_opened;
  const int64_t measured = file.length64();
  bool failed = measured < 0;
  const uint64_t length = measured < 0 ? 0 : static_cast<uint64_t>(measured);

  const auto block_size = static_cast<std::size_t>(std::clamp<uint64_t>(length, 1, kBlockBytes));
  // Without memory for a large block the wipe still runs, in small ones.
  std::unique_ptr<uint8_t[]> large;
  try {
    large = std::make_unique_for_overwrite<uint8_t[]>(block_size);
  } catch (const std::bad_alloc&) {
  }
  uint8_t small[4096];
  const std::span<uint8_t> block = large ? std::span<uint8_t>(large.get(), block_size)
                                         : std::span<uint8_t>(small, std::min(block_size, sizeof small));
  for (int pass = 1; pass <= kWipePasses; ++pass) {
    bool pass_failed = false;
    for (const WipePattern& pattern : kWipePatterns) {
      report(progress, {WipeStep::pattern_starts, pass, &pattern, length});
      if (length > 0 && !overwrite(file, length, pattern.byte, block, written)) pass_failed = true;
    }
    report(progress, {WipeStep::pass_ends, pass, nullptr, length});
    failed = failed || pass_failed;
  }
  const auto wiped = dos::identity_of_descriptor(dos::host_descriptor(file.handle()));
  if (!file.close()) failed = true;
  if (failed) return WipeResult::write_failed;

  report(progress, {WipeStep::deleting, kWipePasses, nullptr, length});
  return wiped && delete_file(*wiped) ? WipeResult::wiped : WipeResult::delete_failed;
}
