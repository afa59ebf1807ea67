// Preloaded by end-to-end tests: the file system makes no unnamed files (an
// O_TMPFILE open fails with EOPNOTSUPP, as on FAT), so an output is written
// under a temporary name, which can be removed as usual.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

int open_unless_unnamed(const char* symbol, int dir_fd, const char* path, int flags, mode_t mode) {
  using OpenAt = int (*)(int, const char*, int, ...);
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  static const auto openat_next = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, "openat"));
  static const auto openat64_next = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, "openat64"));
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
