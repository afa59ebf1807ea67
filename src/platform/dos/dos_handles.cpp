// The DOS layer's file handles: the table of host descriptors behind them
// and what is done through a handle (read, write, seek, flush, close).
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <limits>
#include <optional>
#include <string>

#include "platform/dos/dos_handle_table.h"
#include "platform/dos/retry_on_eintr.h"

namespace dos {
namespace {

// Handles 0 to 4 are DOS's standard devices; files get the next twenty.
constexpr int kFirstHandle = 5;
constexpr std::size_t kHandleCount = 20;
constexpr uint32_t kMaxTransfer = std::numeric_limits<int32_t>::max();
static_assert(sizeof(off_t) == 8, "64-bit file positions need a 64-bit off_t");

constexpr std::array<int, kHandleCount> closed_table() {
  std::array<int, kHandleCount> table{};
  for (int& fd : table) fd = -1;
  return table;
}

std::array<int, kHandleCount> host_fds = closed_table();
// Atomic: the engines' second threads fail calls too, and the
// caller asks for the cause once they have ended.
std::atomic<int> last_failure = 0;

int* slot_of(int handle) {
  if (handle < kFirstHandle || handle >= kFirstHandle + static_cast<int>(kHandleCount)) return nullptr;
  int* slot = &host_fds[static_cast<std::size_t>(handle - kFirstHandle)];
  return *slot >= 0 ? slot : nullptr;
}

int host_fd(int handle) {
  const int* slot = slot_of(handle);
  return slot != nullptr ? *slot : -1;
}

// A write past the host's file-size limit would otherwise end the program with
// SIGXFSZ; ignored, the write comes back short like a write to a full disk.
void ignore_file_size_signal() {
  static const bool ignored = [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
  }();
  (void)ignored;
}

std::size_t free_slot_index() {
  for (std::size_t i = 0; i < kHandleCount; ++i)
    if (host_fds[i] < 0) return i;
  return kHandleCount;
}

// DOS's whence values on the host's.
std::optional<int> host_whence(int whence) {
  switch (whence) {
    case 0: return SEEK_SET;
    case 1: return SEEK_CUR;
    case 2: return SEEK_END;
    default: return std::nullopt;
  }
}

// Reads until `count` bytes are in or the file ends, going on after reads that
// come back short or are interrupted; `read_at` reads at `done` bytes in.
// Any read that fails fails the call, even after part of the count came
// in: the next read might pass (a disk that gets it right the second time),
// and the error would then never be told.
template <typename ReadAt>
int32_t read_fully(uint32_t count, ReadAt read_at) noexcept {
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = retry_on_eintr([&] { return read_at(done); });
    if (n > 0) {
      done += static_cast<uint32_t>(n);
    } else if (n == 0) {
      break;  // end of file
    } else {
      return failed_with(errno, -1);
    }
  }
  return static_cast<int32_t>(done);
}

// Writes until all `count` bytes are out, going on after writes that come
// back short or are interrupted; `write_at` writes from `done` bytes in.
template <typename WriteAt>
int32_t write_fully(uint32_t count, WriteAt write_at) noexcept {
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = retry_on_eintr([&] { return write_at(done); });
    if (n > 0) {
      done += static_cast<uint32_t>(n);
    } else if (n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
      // Full: DOS reports the short count, not an error.
      return failed_with(n == 0 ? ENOSPC : errno, static_cast<int32_t>(done));
    } else {
      return failed_with(errno, done > 0 ? static_cast<int32_t>(done) : -1);
    }
  }
  return static_cast<int32_t>(done);
}

}  // namespace

void note_failure(int error) noexcept { last_failure.store(error, std::memory_order_relaxed); }

// Opens a host path into a free handle.  Only regular files are DOS files:
// O_NONBLOCK keeps a fifo from hanging the open before it is turned away.
int open_host(const std::string& host_path, int flags, mode_t create_mode) {
  ignore_file_size_signal();
  const std::size_t free_slot = free_slot_index();
  if (free_slot == kHandleCount) return -1;  // no handles left

  const int fd =
      retry_on_eintr([&] { return ::open(host_path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, create_mode); });
  if (fd < 0) return failed_with(errno, -1);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  host_fds[free_slot] = fd;
  return kFirstHandle + static_cast<int>(free_slot);
}

int32_t read_file(int handle, void* buffer, uint32_t count) noexcept {
  const int fd = host_fd(handle);
  if (fd < 0 || (buffer == nullptr && count > 0)) return -1;
  count = std::min(count, kMaxTransfer);
  auto* bytes = static_cast<unsigned char*>(buffer);
  return read_fully(count, [&](uint32_t done) { return ::read(fd, bytes + done, count - done); });
}

int32_t read_file_at(int handle, int64_t offset, void* buffer, uint32_t count) noexcept {
  const int fd = host_fd(handle);
  if (fd < 0 || offset < 0 || (buffer == nullptr && count > 0)) return -1;
  count = std::min(count, kMaxTransfer);
  auto* bytes = static_cast<unsigned char*>(buffer);
  return read_fully(count, [&](uint32_t done) {
    return ::pread(fd, bytes + done, count - done, static_cast<off_t>(offset) + done);
  });
}

int32_t write_file(int handle, const void* buffer, uint32_t count) noexcept {
  const int fd = host_fd(handle);
  if (fd < 0 || (buffer == nullptr && count > 0)) return -1;
  count = std::min(count, kMaxTransfer);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  return write_fully(count, [&](uint32_t done) { return ::write(fd, bytes + done, count - done); });
}

int32_t write_file_at(int handle, int64_t offset, const void* buffer, uint32_t count) noexcept {
  const int fd = host_fd(handle);
  if (fd < 0 || offset < 0 || (buffer == nullptr && count > 0)) return -1;
  count = std::min(count, kMaxTransfer);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  return write_fully(count, [&](uint32_t done) {
    return ::pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset) + done);
  });
}

int32_t seek_file(int handle, int32_t offset, int whence) noexcept {
  const int fd = host_fd(handle);
  const auto from = host_whence(whence);
  if (fd < 0 || !from) return -1;
  const off_t before = ::lseek(fd, 0, SEEK_CUR);
  if (before < 0) return -1;
  const off_t after = ::lseek(fd, offset, *from);
  if (after < 0) return -1;
  if (after > std::numeric_limits<int32_t>::max()) {
    ::lseek(fd, before, SEEK_SET);  // a position the caller cannot be told of
    return -1;
  }
  return static_cast<int32_t>(after);
}

int32_t file_length(int handle) noexcept {
  const int fd = host_fd(handle);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  if (st.st_size > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int32_t>(st.st_size);
}

int64_t seek_file64(int handle, int64_t offset, int whence) noexcept {
  const int fd = host_fd(handle);
  const auto from = host_whence(whence);
  if (fd < 0 || !from) return -1;
  return ::lseek(fd, offset, *from);  // a failed lseek leaves the position alone
}

int64_t file_length64(int handle) noexcept {
  const int fd = host_fd(handle);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

bool flush_file(int handle) noexcept {
  const int fd = host_fd(handle);
  if (fd < 0) return false;
  const int result = retry_on_eintr([&] { return ::fsync(fd); });
  return result == 0 || failed_with(errno, false);
}

bool close_file(int handle) noexcept {
  int* slot = slot_of(handle);
  if (slot == nullptr) return false;
  const int fd = *slot;
  *slot = -1;
  // No retry on EINTR: the descriptor is gone either way.  An error here can
  // mean written data did not reach the disk, so it is reported.
  return ::close(fd) == 0 || failed_with(errno, false);
}

int last_error() noexcept { return last_failure.load(std::memory_order_relaxed); }

bool restrict_to_owner(int handle) noexcept {
  const int fd = host_fd(handle);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  return ::fchmod(fd, st.st_mode & S_IRWXU) == 0;
}

File::~File() {
  if (handle_ >= 0) close_file(handle_);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) close_file(handle_);
    handle_ = other.release();
  }
  return *this;
}

int open_host_file(const char* host_path) noexcept {
  if (host_path == nullptr) return -1;
  try {
    return open_host(host_path, O_RDONLY);
  } catch (...) {
    return -1;
  }
}

int adopt_host_descriptor(int fd) noexcept {
  if (fd < 0) return -1;
  ignore_file_size_signal();
  const std::size_t free_slot = free_slot_index();
  if (free_slot == kHandleCount) {
    ::close(fd);
    return -1;
  }
  host_fds[free_slot] = fd;
  return kFirstHandle + static_cast<int>(free_slot);
}

int host_descriptor(int handle) noexcept { return host_fd(handle); }

}  // namespace dos
