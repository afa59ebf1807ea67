#pragma once
// The modification and access times of a file, taken from one and given to
// another, as the tools that write one file for each source do (the
// compressors): a decrypted file then has the time of the file it was
// encrypted from.
#include <sys/stat.h>

#include "platform/dos/dos_files.h"
#include "platform/host/host_files.h"

namespace host {

struct FileTimes {
  struct timespec accessed {};
  struct timespec modified {};
  bool known = false;  // false for what is no regular file (a pipe has no times to give)
};

// The times of the regular file a handle has open. Taken before the file is
// read, since reading it may move its access time on.
FileTimes times_of(const dos::File& file) noexcept;

// Gives an open file the times; a problem when the host refuses.
Problem give_times(const dos::File& file, const FileTimes& times) noexcept;

}  // namespace host
