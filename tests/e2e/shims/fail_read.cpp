// Preloaded by end-to-end tests: a disk that fails part-way through one file.
// Reads of the regular file whose size is CLKBX_FAIL_SIZE stop short of byte
// CLKBX_FAIL_FROM, and every read from there on fails with EIO, whether it
// reads at the file's position or at an offset of its own.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {

long long setting(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoll(text) : -1;
}

// How many bytes a read of `count` at `offset` may give: -1 when it must fail.
long long allowed(int fd, off_t offset, std::size_t count) {
  struct stat st {};
  const long long size = setting("CLKBX_FAIL_SIZE");
  const long long from = setting("CLKBX_FAIL_FROM");
  if (size < 0 || from < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) {
    return static_cast<long long>(count);
  }
  if (offset >= from) return -1;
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
