/*
 * Reads a regular file's access and modification times with fstat on its host descriptor, and sets
 * them on another file with futimens, keeping the nanoseconds.
 */
#include "platform/host/file_times.h"

#include <cerrno>

namespace host {

FileTimes times_of(const dos::File& file) noexcept {
  FileTimes times;
  struct stat st {};
  const int fd = dos::host_descriptor(file.handle());
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return times;
  times.accessed = st.st_atim;
  times.modified = st.st_mtim;
  times.known = true;
  return times;
}

Problem give_times(const dos::File& file, const FileTimes& times) noexcept {
  // Times that were never taken, as from a pipe, leave the output's own times in place and are no
  // problem.
  if (!times.known) return Problem{};
  const int fd = dos::host_descriptor(file.handle());
  const struct timespec both[2] = {times.accessed, times.modified};
  if (fd < 0 || ::futimens(fd, both) != 0) return system_problem(fd < 0 ? EBADF : errno);
  return Problem{};
}

}  // namespace host
