// Preloaded by end-to-end tests: every read of a file past the standard
// streams brings at most 4093 bytes, as a pipe, a network or a user-space
// file system may deliver fewer bytes than asked before the end. Reads at a
// position (pread) too, as the two-thread file loop reads.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace {

constexpr std::size_t kPiece = 4093;

std::size_t piece(int fd, std::size_t count) { return fd > 2 && count > kPiece ? kPiece : count; }

template <class Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
  return real(fd, buffer, piece(fd, count));
}

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
  return real(fd, buffer, piece(fd, count), offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t count, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread64");
  return real(fd, buffer, piece(fd, count), offset);
}
