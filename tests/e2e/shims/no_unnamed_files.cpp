// Preloaded by end-to-end tests: a file system that makes no unnamed files
// (an O_TMPFILE open fails with EOPNOTSUPP, as on FAT or NFS). With
// CLKBX_SHIM_NO_LOCKS set it takes no locks either (flock fails with
// ENOLCK), as NFS without its lock daemon; set to "held", every flock finds
// the file locked by another process (EWOULDBLOCK).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int open_unless_unnamed(const char* symbol, int dir_fd, const char* path, int flags, mode_t mode) {
  using OpenAt = int (*)(int, const char*, int, ...);
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  static const auto openat_next = next<OpenAt>("openat");
  static const auto openat64_next = next<OpenAt>("openat64");
  const OpenAt call = std::strcmp(symbol, "openat") == 0 ? openat_next : openat64_next;
  return call(dir_fd, path, flags, mode);
}

mode_t mode_argument(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" int openat(int dir_fd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return open_unless_unnamed("openat", dir_fd, path, flags, mode);
}

extern "C" int openat64(int dir_fd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_argument(flags, args);
  va_end(args);
  return open_unless_unnamed("openat64", dir_fd, path, flags, mode);
}

extern "C" int flock(int fd, int operation) {
  using Flock = int (*)(int, int);
  static const auto flock_next = next<Flock>("flock");
  const char* setting = std::getenv("CLKBX_SHIM_NO_LOCKS");
  if (setting == nullptr) return flock_next(fd, operation);
  errno = std::strcmp(setting, "held") == 0 ? EWOULDBLOCK : ENOLCK;
  return -1;
}
