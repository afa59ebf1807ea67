// Preloaded by end-to-end tests: the file system makes no unnamed files
// (an O_TMPFILE open fails with EOPNOTSUPP, as on FAT), and a temporary
// output's name (".clkbx-...") cannot be removed (EACCES), as in a folder
// made read-only during the run.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

bool is_temporary(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return std::strncmp(slash != nullptr ? slash + 1 : path, ".clkbx-", 7) == 0;
}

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

extern "C" int unlinkat(int dir_fd, const char* path, int flags) {
  using UnlinkAt = int (*)(int, const char*, int);
  static const auto unlinkat_next = next<UnlinkAt>("unlinkat");
  if (is_temporary(path)) {
    errno = EACCES;
    return -1;
  }
  return unlinkat_next(dir_fd, path, flags);
}
