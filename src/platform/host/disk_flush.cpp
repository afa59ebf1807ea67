/*
 * Each call works on one host descriptor and returns an error number instead of throwing, so a
 * caller can flush the data, then the folder entry, then drop the pages, and report whichever step
 * failed.
 */
#include "platform/host/disk_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/retry_on_eintr.h"

namespace host {

int flush_file(const dos::File& file) noexcept {
  const int fd = dos::host_descriptor(file.handle());
  if (fd < 0) return EBADF;
  return dos::retry_on_eintr([fd] { return ::fsync(fd); }) == 0 ? 0 : errno;
}

int flush_folder_of(const std::string& path) noexcept {
  try {
    const std::size_t slash = path.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/", and "out/a.txt" gives "out".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = dos::retry_on_eintr([fd] { return ::fsync(fd); }) == 0 ? 0 : errno;
    ::close(fd);
    return error;
  } catch (...) {
    return ENOMEM;
  }
}

int drop_cached_pages(const dos::File& file) noexcept {
  const int fd = dos::host_descriptor(file.handle());
  if (fd < 0) return EBADF;
  // posix_fadvise returns its error number itself rather than setting errno; offset and length 0
  // cover the whole file.
  return ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

}  // namespace host
