// Preloaded by end-to-end tests: reads of the file whose name ends in
// $CLKBX_FAIL_READ_NAME fail with EIO once $CLKBX_FAIL_READ_AFTER bytes of it
// are read. The read that reaches that point brings the bytes before it and
// the next one fails, as a disk that fails part-way through a file. Reads at
// a position of their own (pread) fail from the same byte on.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>

namespace {

bool is_named_file(int fd, const char* suffix) {
  char link[64];
  char target[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  const std::size_t suffix_length = strlen(suffix);
  return static_cast<std::size_t>(length) >= suffix_length &&
         strcmp(target + length - static_cast<ssize_t>(suffix_length), suffix) == 0;
}

}  // namespace

// How many of `count` bytes at `at` of `fd` a read may give; -1 when it fails.
static long long allowed(int fd, off_t at, std::size_t count) {
  const char* name = getenv("CLKBX_FAIL_READ_NAME");
  const char* after = getenv("CLKBX_FAIL_READ_AFTER");
  if (name == nullptr || after == nullptr || fd <= 2 || !is_named_file(fd, name)) return static_cast<long long>(count);
  const auto limit = static_cast<off_t>(strtoll(after, nullptr, 10));
  if (at >= limit) return -1;
  return static_cast<off_t>(count) > limit - at ? static_cast<long long>(limit - at) : static_cast<long long>(count);
}

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
  using ReadFunction = ssize_t (*)(int, void*, std::size_t);
  static const auto next = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
  const long long most = allowed(fd, lseek(fd, 0, SEEK_CUR), count);
  if (most < 0) {
    errno = EIO;
    return -1;
  }
  return next(fd, buffer, static_cast<std::size_t>(most));
}

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  using PreadFunction = ssize_t (*)(int, void*, std::size_t, off_t);
  static const auto next = reinterpret_cast<PreadFunction>(::dlsym(RTLD_NEXT, "pread"));
  const long long most = allowed(fd, offset, count);
  if (most < 0) {
    errno = EIO;
    return -1;
  }
  return next(fd, buffer, static_cast<std::size_t>(most), offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t count, off64_t offset) {
  return pread(fd, buffer, count, static_cast<off_t>(offset));
}
