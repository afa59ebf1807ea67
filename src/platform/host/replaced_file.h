#pragma once
// What a replaced file keeps, so that the new contents stay the user's file:
// its owner and group, its permissions less the set-user-ID and set-group-ID
// bits (new contents are not what those bits were granted to, as cp has it),
// its ACL and the extended attributes its owner may set. A file whose owner
// or group the user could not give the replacement is refused before
// anything is written.
#include <sys/stat.h>

#include "platform/host/host_files.h"
#include "platform/host/output_target.h"

namespace host {

// Why the file described cannot be replaced by this user with its owner and
// group kept; no problem when it can (root may give a file to anyone, others
// only to themselves and to a group they are in).
Problem ownership_problem(const struct stat& st) noexcept;

// The file being replaced, as it is open: fd is -1 when it is gone. A
// descriptor opened for reading gives its attributes by itself; a handle that
// neither reads nor writes (a file the user may not read) gives them only
// through its name in /proc.
struct ReplacedFile {
  int fd = -1;
  bool readable = false;
};

// Gives the temporary open as temp_fd what the file it replaces has: owner,
// group, ACL and extended attributes of `old` (when it is gone, only owner,
// group and mode), then the permission bits. A problem when one of them
// cannot be given, Failure::attributes_unreadable when the attributes of a
// file the user may not read cannot be had because /proc is not mounted.
Problem keep_replaced_attributes(int temp_fd, const ReplacedFile& old, const OutputTarget& target) noexcept;

// Sets the permission bits of a file open as fd. A file system that keeps
// no permissions of its own files (FAT) may refuse, or have no call for it:
// the file then has what that file system gives every file, and that is no
// problem. The temporary starts owner-only, so a refusal never leaves it
// open to more users than asked.
Problem set_permissions(int fd, mode_t mode) noexcept;

}  // namespace host
