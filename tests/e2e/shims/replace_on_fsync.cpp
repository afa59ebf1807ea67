// Preloaded by end-to-end tests: the first time the program forces a file
// to the disk whose path ends in CLKBX_REPLACE_NAME, the file named by
// CLKBX_REPLACE_WITH is renamed over that path, as another program could do
// at any moment.  The open file keeps its data; its name now reaches the
// newcomer.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool replaced = false;

void replace_if_named(int fd) {
  const char* name = std::getenv("CLKBX_REPLACE_NAME");
  const char* with = std::getenv("CLKBX_REPLACE_WITH");
  if (replaced || name == nullptr || with == nullptr || *name == '\0') return;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length <= 0) return;
  path[length] = '\0';
  const std::size_t name_length = std::strlen(name);
  if (static_cast<std::size_t>(length) < name_length || std::strcmp(path + length - name_length, name) != 0) return;
  replaced = true;
  std::rename(with, path);
}

}  // namespace

extern "C" int fsync(int fd) {
  using FsyncFunction = int (*)(int);
  static const auto next = reinterpret_cast<FsyncFunction>(::dlsym(RTLD_NEXT, "fsync"));
  replace_if_named(fd);
  return next(fd);
}
