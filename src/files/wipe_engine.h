#pragma once
// Overwriting a file in place before deleting it, with no screen of its own:
// three passes of three byte patterns (nine full overwrites), each pattern
// written over the whole file in large blocks and forced to the disk before
// the next one starts, then the file is deleted. The listing's wipe shows its
// progress on screen; a command-line wipe can report it any other way.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/dos/dos_files.h"

struct WipePattern {
  uint8_t byte;
  const char* name;  // as the progress line shows it
};

inline constexpr int kWipePasses = 3;
inline constexpr std::array<WipePattern, 3> kWipePatterns{{
    {0xAA, "10101010"},
    {0x55, "01010101"},
    {0xF6, "Formatted disk pattern"},
}};

// What the wipe is about to do next.
struct WipeStep {
  enum Kind : uint8_t { pattern_starts, pass_ends, deleting } kind;
  int pass;                    // 1 to kWipePasses
  const WipePattern* pattern;  // for pattern_starts
  uint64_t length;             // the file's length in bytes, read once
};
using WipeProgress = std::function<void(const WipeStep&)>;
// Told after each block how many bytes of the current pattern are written,
// so that a long pattern's progress can be shown as it goes.
using WipeWritten = std::function<void(uint64_t written)>;

enum class WipeResult : uint8_t {
  wiped,          // overwritten nine times and deleted
  not_opened,     // missing, read-only, a link, a directory or another non-file: untouched
  write_failed,   // a write, a flush to the disk or the close failed; the file was still deleted
  delete_failed,  // overwritten, but it could not be deleted
};

// Wipes the file at the DOS path. A symbolic link is refused, not followed.
// After a write error the remaining patterns still run and the file is still
// deleted, so as little as possible of it is left readable.
WipeResult wipe_and_delete(const char* dos_path, const WipeProgress& progress = {});

// The same wipe of a file already opened for update (a path the caller
// names its own way): the file is overwritten and closed, then
// `delete_file` removes its name and tells whether it could.
WipeResult wipe_and_delete(dos::File& file, const std::function<bool()>& delete_file,
                           const WipeProgress& progress = {}, const WipeWritten& written = {});
