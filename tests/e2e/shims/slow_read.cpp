// Preloaded by end-to-end tests: every large read waits 40 ms first, as on a
// slow disk, so a job on a file of a few dozen MiB runs for seconds.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
  using ReadFunction = ssize_t (*)(int, void*, std::size_t);
  static const auto next = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
  if (count >= 65536) ::usleep(40000);
  return next(fd, buffer, count);
}
