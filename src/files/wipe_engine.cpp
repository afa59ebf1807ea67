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

// Writes `length` copies of the byte from the start of the file and forces
// them to the disk; false on any shortfall.
bool overwrite(dos::File& file, uint64_t length, uint8_t byte, std::span<uint8_t> block, const WipeWritten& written) {
  if (file.seek64(0, 0) != 0) return false;
  std::memset(block.data(), byte, block.size());
  for (uint64_t left = length; left > 0;) {
    const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(left, block.size()));
    if (file.write(block.data(), chunk) != static_cast<int32_t>(chunk)) return false;
    left -= chunk;
    if (written) written(length - left);
  }
  // Each pattern reaches the disk before the next one starts; otherwise the
  // cache would keep only the last one.
  return file.flush();
}

}  // namespace

WipeResult wipe_and_delete(const char* dos_path, const WipeProgress& progress) {
  dos::File file = dos::File::open_update_nofollow(dos_path);
  if (!file) return WipeResult::not_opened;
  return wipe_and_delete(file, [dos_path] { return dos::delete_file(dos_path); }, progress);
}

WipeResult wipe_and_delete(dos::File& file, const std::function<bool()>& delete_file, const WipeProgress& progress,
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
  const std::span<uint8_t> block =
      large ? std::span<uint8_t>(large.get(), block_size) : std::span<uint8_t>(small, std::min(block_size, sizeof small));
  for (int pass = 1; pass <= kWipePasses; ++pass) {
    bool pass_failed = false;
    for (const WipePattern& pattern : kWipePatterns) {
      report(progress, {WipeStep::pattern_starts, pass, &pattern, length});
      if (length > 0 && !overwrite(file, length, pattern.byte, block, written)) pass_failed = true;
    }
    report(progress, {WipeStep::pass_ends, pass, nullptr, length});
    failed = failed || pass_failed;
  }
  if (!file.close()) failed = true;

  report(progress, {WipeStep::deleting, kWipePasses, nullptr, length});
  if (!delete_file()) return WipeResult::delete_failed;
  return failed ? WipeResult::write_failed : WipeResult::wiped;
}
