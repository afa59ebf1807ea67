// Preloaded by end-to-end tests: every large write waits 40 ms first, as on a
// slow disk, so a wipe of a few MiB (nine patterns) runs for seconds.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>

extern "C" ssize_t write(int fd, const void* buffer, std::size_t count) {
  using WriteFunction = ssize_t (*)(int, const void*, std::size_t);
  static const auto next = reinterpret_cast<WriteFunction>(::dlsym(RTLD_NEXT, "write"));
  if (count >= 65536) ::usleep(40000);
  return next(fd, buffer, count);
}
