#pragma once
// A file held by what it is on the host rather than by a DOS name: the host
// directory and name it was found under and its identity then.  A listing
// keeps these for every entry, so that what the user does to an entry
// reaches the very file it showed, even when its DOS name would
// now lead elsewhere; a name that now reaches another file, or nothing, is a
// missing file.  Also the data extents of a file, so that a sparse file's
// holes can be stepped over.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/dos_files.h"

namespace dos {

// Device and inode alone do not tell a file apart from one made later: a
// file system gives a freed inode number to the next file it makes (an
// editor that saves by delete and create gets its old number back). So the
// identity also holds what a file made later cannot share: its birth time
// where the file system records one, else its change time with its size
// (which any write or change of mode also moves on, so the file then counts
// as another).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool born = false;  // the stamp is the birth time, not the change time
  int64_t stamp_seconds = 0;
  uint32_t stamp_nanoseconds = 0;
  uint64_t size = 0;  // with a change time only
  bool operator==(const FileIdentity&) const = default;
};

// The same inode, made whenever: the same pipe or fifo, or the same file
// seen twice within one check.
inline bool same_inode(const FileIdentity& a, const FileIdentity& b) noexcept {
  return a.device == b.device && a.inode == b.inode;
}

// The identity a statx record gives, which must hold the basic fields and,
// where the file system has it, the birth time.
FileIdentity identity_of_statx(const struct statx& st) noexcept;

// What statx tells of `path` under `dir_fd` (AT_FDCWD, or a descriptor
// itself with "" and AT_EMPTY_PATH), with the fields an identity needs, and
// that identity. False, with errno, when it cannot be stated.
bool stat_identity(int dir_fd, const char* path, int flags, struct statx& st, FileIdentity& identity) noexcept;

// The identity of what a descriptor has open, of any kind.
std::optional<FileIdentity> identity_of_descriptor(int fd) noexcept;

// How many names (hard links) the file a handle has open has; 0 when that
// cannot be told.
uint64_t host_link_count(int handle) noexcept;

struct HostFile {
  std::string dir;   // host directory, as found then
  std::string name;  // host name within it
  FileIdentity identity;
};

// The entry that the last successful find_first or find_next put into the
// area, with the identity it was listed with (a link lists as the file it
// points to).  False for an area whose search has ended or that no search
// filled.
bool found_host_file(const TransferArea& area, HostFile& out) noexcept;

// The entry a DOS path names now, resolved once: its host directory and
// name, and the identity of the file it reaches.  Nothing for a bad path, a
// missing entry or one that reaches no regular file.
std::optional<HostFile> resolve_host_file(const char* dos_path) noexcept;

// The file a host path names, taken as given (the command line's), with the
// identity of the file `handle` has open on it.
std::optional<HostFile> host_file_of_handle(const char* host_path, int handle) noexcept;

// True when the DOS path reaches, right now, the regular file of that
// identity (through any case, alias or link).
bool reaches_file(const char* dos_path, const FileIdentity& identity) noexcept;

// The file for reading and writing, not truncated, only while its name
// still reaches the file of its identity: -1 when the name is gone or now
// reaches another file, and for a symbolic link (not followed), anything
// but a regular file, and a file whose owner write bit is clear.
int open_host_file_for_update(const HostFile& file) noexcept;

// Removes the name only while it still reaches the file of its identity
// (the link itself, not followed, is compared): a name taken over by
// another file since it was checked is left alone.  False then, and when
// the host refuses, with errno in `error`.
bool remove_host_file(const HostFile& file, int& error) noexcept;

// The next stretch of a file's data at or after `from` and before `end`:
// holes are skipped; a file system that cannot tell holes gives the whole
// rest as data.  Nothing when no data is left before `end`.
struct DataExtent {
  int64_t start;
  int64_t end;
};
std::optional<DataExtent> next_data_extent(int handle, int64_t from, int64_t end) noexcept;

}  // namespace dos
