// Preloaded by end-to-end tests: forcing to the disk a file or folder whose
// path ends in CLKBX_FAIL_FSYNC_NAME fails with EIO, as when the device
// refuses the data it was given.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool named(int fd) {
  const char* name = std::getenv("CLKBX_FAIL_FSYNC_NAME");
  if (name == nullptr || *name == '\0') return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const std::size_t name_length = std::strlen(name);
  return static_cast<std::size_t>(length) >= name_length && std::strcmp(path + length - name_length, name) == 0;
}

}  // namespace

extern "C" int fsync(int fd) {
  using FsyncFunction = int (*)(int);
  static const auto next = reinterpret_cast<FsyncFunction>(::dlsym(RTLD_NEXT, "fsync"));
  if (named(fd)) {
    errno = EIO;
    return -1;
  }
  return next(fd);
}
