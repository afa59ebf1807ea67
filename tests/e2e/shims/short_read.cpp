// Preloaded by end-to-end tests: every read of a file past the standard
// streams brings at most 4093 bytes, as a pipe, a network or a user-space
// file system may deliver fewer bytes than asked before the end.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
  using ReadFunction = ssize_t (*)(int, void*, std::size_t);
  static const auto next = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
  constexpr std::size_t kPiece = 4093;
  return next(fd, buffer, fd > 2 && count > kPiece ? kPiece : count);
}
