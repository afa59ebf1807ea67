// Preloaded by end-to-end tests: writes into one stretch of one file fail
// with EIO, as on a disk with a bad place.  CLKBX_FAIL_NAME is the end of the
// file's path, CLKBX_FAIL_FROM and CLKBX_FAIL_TO the stretch in bytes.  A
// write that begins before the stretch comes back short, at its start.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool is_the_file(int fd) {
  const char* name = std::getenv("CLKBX_FAIL_NAME");
  if (name == nullptr || *name == '\0') return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const std::size_t name_length = std::strlen(name);
  return static_cast<std::size_t>(length) >= name_length &&
         std::strcmp(path + length - static_cast<ssize_t>(name_length), name) == 0;
}

long long setting(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoll(text) : -1;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, std::size_t count) {
  using WriteFunction = ssize_t (*)(int, const void*, std::size_t);
  static const auto next = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
  if (fd > 2 && count > 0 && is_the_file(fd)) {
    const long long from = setting("CLKBX_FAIL_FROM");
    const long long to = setting("CLKBX_FAIL_TO");
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (from >= 0 && at >= 0 && at < to && at + static_cast<long long>(count) > from) {
      if (at >= from) {
        errno = EIO;
        return -1;
      }
      count = static_cast<std::size_t>(from - at);
    }
  }
  return next(fd, buffer, count);
}
