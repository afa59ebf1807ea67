// Preloaded by end-to-end tests: a disk that fails part-way through one file.
// The file is the regular file whose size is CLKBX_FAIL_SIZE, failing from
// byte CLKBX_FAIL_FROM, or the one whose name ends in CLKBX_FAIL_READ_NAME,
// failing from byte CLKBX_FAIL_READ_AFTER. A read that reaches that byte
// stops short of it and every read from there on fails with EIO, whether it
// reads at the file's position or at an offset of its own. With
// CLKBX_FAIL_ONCE set, only the first read that fails does; every read
// after it passes (a disk that gets it right the second time).
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long setting(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoll(text) : -1;
}

bool is_named_file(int fd, const char* suffix) {
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  const std::size_t suffix_length = std::strlen(suffix);
  return static_cast<std::size_t>(length) >= suffix_length &&
         std::strcmp(target + length - static_cast<ssize_t>(suffix_length), suffix) == 0;
}

// The byte from which reads of this file fail; -1 for a file read as usual.
long long failure_point(int fd) {
  struct stat st {};
  const long long size = setting("CLKBX_FAIL_SIZE");
  const long long from = setting("CLKBX_FAIL_FROM");
  if (size >= 0 && from >= 0) return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size ? from : -1;
  const char* name = std::getenv("CLKBX_FAIL_READ_NAME");
  const long long after = setting("CLKBX_FAIL_READ_AFTER");
  return name != nullptr && after >= 0 && fd > 2 && is_named_file(fd, name) ? after : -1;
}

std::atomic<bool> failed_once{false};

// How many bytes a read of `count` at `offset` may give: -1 when it must fail.
long long allowed(int fd, off_t offset, std::size_t count) {
  const long long from = failure_point(fd);
  const bool once = std::getenv("CLKBX_FAIL_ONCE") != nullptr;
  if (from < 0 || (once && failed_once.load())) return static_cast<long long>(count);
  if (offset >= from) {
    if (once && failed_once.exchange(true)) return static_cast<long long>(count);
    return -1;
  }
  return from - offset < static_cast<long long>(count) ? from - offset : static_cast<long long>(count);
}

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
  const long long most = allowed(fd, ::lseek(fd, 0, SEEK_CUR), count);
  if (most < 0) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, static_cast<std::size_t>(most));
}

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
  const long long most = allowed(fd, offset, count);
  if (most < 0) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, static_cast<std::size_t>(most), offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t count, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread64");
  const long long most = allowed(fd, offset, count);
  if (most < 0) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, static_cast<std::size_t>(most), offset);
}
