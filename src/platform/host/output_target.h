#pragma once
// Where the output of Encrypt or Decrypt goes, worked out once before it is
// written. A symbolic link is written through to the file it reaches (the
// link itself stays, as cp does) when the kernel would follow it for this
// user and it is the user's own or, for all but root, its folder owner's;
// another user's link is never followed. The file found there is known by
// its identity (as the listing keeps it) taken on an opened handle, so that
// a name swapped later, by a link or another file, is told apart from the
// file that was checked or that the user agreed to replace.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_host.h"
#include "platform/host/host_files.h"

namespace host {

// Device, inode and what a file made later under that inode cannot share.
using FileIdentity = dos::FileIdentity;

// The identity of the regular file a path reaches (links followed), taken on
// a handle opened without reading or writing; nothing when the path reaches
// no regular file.
std::optional<FileIdentity> identity_of(const char* path) noexcept;
// The identity of what an open descriptor or handle has open.
std::optional<FileIdentity> identity_of_descriptor(int fd) noexcept;
std::optional<FileIdentity> identity_of_file(const dos::File& file) noexcept;

// What may stand at the destination when the output is put in place.
struct OutputExpectation {
  bool replace_any = false;            // any regular file may be replaced (--force)
  std::optional<FileIdentity> agreed;  // else: only this file, which the user agreed to replace
  // Neither: the name must be free, as it was when it was checked.
  bool follow_link = true;  // false: a name that is a symbolic link is refused (a file found in a walk)
};

struct OutputTarget {
  std::string path;  // the name the finished output is renamed to: the name given, or the file its links reach
  bool exists = false;
  FileIdentity identity;  // of the file there, when it exists
  unsigned mode = 0;      // its permission bits, which the output takes over
  // A new file's permission bits before the umask: the source's, as cp
  // gives them (0666 for a source that is no regular file).
  unsigned new_mode = 0666;
  uint32_t owner = 0;
  uint32_t group = 0;
  uint64_t links = 0;  // its names (hard links), this one included
};

struct TargetCheck {
  OutputTarget target;
  Problem problem;  // set when the output may not go there
};

// Resolves and checks a destination before anything is written. Refused: the
// file `source` has open, reached by any name or link; a directory or any
// other entry that is no regular file; a link that reaches nothing, that the
// kernel would not follow (fs.protected_symlinks), or that belongs to
// another user than this one and the link's folder's owner (to root: any
// other user); any link when the expectation says so; a file
// the user may not write, or whose owner write bit is clear (read-only, even
// to root); a file whose owner or group a replacement by this user could not
// keep (another user's file, for all but root); and a file that the
// expectation does not allow. A new file is to take the permission bits of
// `source`.
TargetCheck check_output_target(const char* path, const dos::File& source, const OutputExpectation& expected) noexcept;

}  // namespace host
