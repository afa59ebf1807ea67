#pragma once
// Files named by host paths taken exactly as given (the command line's
// operands: any case, any characters, any length), opened into handles of the
// DOS file table so that dos::File and every engine built on it work on them
// unchanged.  Only regular files are opened; what went wrong is kept for the
// message, never thrown.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/host/secret_text.h"

namespace host {

// What a path names, following symbolic links.
enum class PathKind : uint8_t { missing, regular, directory, fifo, character_device, block_device, socket, other };
PathKind path_kind(const char* path) noexcept;

enum class Failure : uint8_t {
  none,
  system,                 // the host refused: `error` holds its errno
  not_regular,            // a directory, fifo, device or socket: `kind` says which
  read_only,              // the owner's write bit is clear
  exists,                 // a new file was asked for and the name is taken
  same_as_source,         // the output would be the file being read
  symbolic_link,          // the name is a symbolic link, which is not followed
  foreign_link,           // the name is another user's symbolic link, which is not followed
  dangling_link,          // the name is a symbolic link that reaches no file
  changed,                // the name reaches another file than the one checked or agreed to
  created,                // a name that was free when checked was taken meanwhile
  other_owner,            // a replacement could not keep the file's owner
  other_group,            // a replacement could not keep the file's group
  attributes_unreadable,  // the attributes of a file the user may not read need /proc, which is not mounted
};

// Why a path could not be used.
struct Problem {
  Failure failure = Failure::none;
  int error = 0;
  PathKind kind = PathKind::regular;
  explicit operator bool() const noexcept { return failure != Failure::none; }
};

// A failing call's error number as a problem.
Problem system_problem(int error) noexcept;
// What a file of this st_mode is.
PathKind path_kind_of(mode_t mode) noexcept;

struct Opened {
  dos::File file;
  Problem problem;
};

// "No such file or directory", "Is a directory", "File exists", ...: why a
// path could not be used, for a message after the path.
std::string problem_text(const Problem& problem);
// The host's text for an errno value.
std::string error_text(int error);

// An existing regular file for reading.  A fifo is turned away without
// waiting for a writer.
Opened open_for_reading(const char* path) noexcept;

// An existing regular file for reading and writing, not emptied, reached
// without following a symbolic link; a file whose owner write bit is clear
// is refused, even to root.
Opened open_for_update(const char* path) noexcept;

// True when the path reaches the file a handle has open (same device and
// inode), through any name or link.
bool is_same_file(const dos::File& file, const char* path) noexcept;

// Removes a name; false with errno in `error` on failure.
bool remove_file(const char* path, int& error) noexcept;

// The first line of a file (a regular file, a fifo or a pipe), without its
// line end ("\n" or "\r\n").  At most `limit` bytes (up to kSecretLineMax)
// are kept; a longer line comes back cut with `too_long` set, so a huge file
// is never read whole.  The line may be a key: it is held as a secret.
struct FirstLine {
  SecretLineText text;  // may hold any byte but the line end, NUL included
  bool too_long = false;
  Problem problem;  // set when the file could not be opened or read
};
FirstLine read_first_line(const char* path, std::size_t limit) noexcept;

}  // namespace host
