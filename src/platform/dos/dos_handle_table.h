#pragma once
// What the handle table gives the rest of the DOS layer: a host path opened
// into a free handle, and the cause of a failed call kept for last_error.
#include <sys/types.h>

#include <string>

namespace dos {

// Opens a host path into a free handle (O_CLOEXEC, O_NOCTTY added); only a
// regular file is taken. -1 when none is free or the open fails.
int open_host(const std::string& host_path, int flags, mode_t create_mode = 0666);

// Notes why a call failed, for last_error.
void note_failure(int error) noexcept;

// Notes why a call failed and passes its result on.
template <typename T>
T failed_with(int error, T result) {
  note_failure(error);
  return result;
}

}  // namespace dos
