#pragma once
// Overwriting a file in place before deleting it, with no screen of its own:
// three passes of three byte patterns (nine full overwrites), each pattern
// written over every byte the file holds on the disk, in large blocks, and
// forced to the disk before the next one starts; then the file is deleted,
// but only when every write went through. The listing's wipe shows its
// progress on screen; a command-line wipe can report it any other way.
#include <array>
#include <cstdint>
#include <functional>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_host.h"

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
  write_failed,   // a write, a flush to the disk or the close failed: kept, to be wiped again
  delete_failed,  // overwritten, but it could not be deleted (or its name now reaches another file)
};

// Wipes the file a DOS path names, resolving the name once: the file opened
// is the one deleted, and the name is deleted only while it still reaches
// that file. A symbolic link is refused, not followed.
WipeResult wipe_and_delete(const char* dos_path, const WipeProgress& progress = {});

// Wipes a file known by its host name and identity (an entry of a listing):
// not_opened when the name is gone or now reaches another file.
WipeResult wipe_and_delete(const dos::HostFile& file, const WipeProgress& progress = {});

// The same wipe of a file already opened for update (a path the caller
// names its own way). Only the data the file holds is written: holes of a
// sparse file are stepped over, neither read nor filled. A write that fails
// is noted and the rest of the file is still overwritten, every pattern.
// The file is closed; only when every write, flush and the close went
// through does `delete_file` remove its name and tell whether it could,
// given the identity the file had once overwritten (the writes moved its
// change time on), so that it removes the name only while it still
// reaches that file. A
// file not overwritten in full is kept, so it can be wiped again: deleted,
// its unwritten data would stay on the disk with no name to reach it by.
using WipeDelete = std::function<bool(const dos::FileIdentity& wiped)>;
WipeResult wipe_and_delete(dos::File& file, const WipeDelete& delete_file, const WipeProgress& progress = {},
                           const WipeWritten& written = {});
