#pragma once
// A file held by what it is on the host rather than by a DOS name: the host
// directory and name it was found under and its identity (device and inode)
// then.  A listing keeps these for every entry, so that what the user does
// to an entry reaches the very file it showed, even when its DOS name would
// now lead elsewhere; a name that now reaches another file, or nothing, is a
// missing file.  Also the data extents of a file, so that a sparse file's
// holes can be stepped over.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/dos_files.h"

namespace dos {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity a stat record gives.
FileIdentity identity_of_stat(const struct stat& st) noexcept;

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
