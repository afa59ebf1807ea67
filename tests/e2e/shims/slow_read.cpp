// Preloaded by end-to-end tests: every large read waits 40 ms first, as on a
// slow disk, so a job on a file of a few dozen MiB runs for seconds. Reads at
// a position (the two halves of a count) wait as well.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace {

void wait_if_large(std::size_t count) {
  if (count >= 65536) ::usleep(40000);
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
  using ReadFunction = ssize_t (*)(int, void*, std::size_t);
  static const auto next = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
  wait_if_large(count);
  return next(fd, buffer, count);
}

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  using PreadFunction = ssize_t (*)(int, void*, std::size_t, off_t);
  static const auto next = reinterpret_cast<PreadFunction>(::dlsym(RTLD_NEXT, "pread"));
  wait_if_large(count);
  return next(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t count, off64_t offset) {
  using PreadFunction = ssize_t (*)(int, void*, std::size_t, off64_t);
  static const auto next = reinterpret_cast<PreadFunction>(::dlsym(RTLD_NEXT, "pread64"));
  wait_if_large(count);
  return next(fd, buffer, count, offset);
}
