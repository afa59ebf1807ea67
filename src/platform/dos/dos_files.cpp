#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/dos/dos_names.h"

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
// Atomic: the engines' reader and writer threads fail calls too, and the
// caller asks for the cause once they have ended.
std::atomic<int> last_failure = 0;

// Remembers why a call failed and passes its result on.
template <typename T>
T failed_with(int error, T result) {
  last_failure.store(error, std::memory_order_relaxed);
  return result;
}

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

// Opens a host path into a free handle.  Only regular files are DOS files:
// O_NONBLOCK keeps a fifo from hanging the open before it is turned away.
int open_host(const std::string& host_path, int flags, mode_t create_mode = 0666) {
  ignore_file_size_signal();
  const std::size_t free_slot = free_slot_index();
  if (free_slot == kHandleCount) return -1;  // no handles left

  int fd = -1;
  do {
    fd = ::open(host_path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, create_mode);
  } while (fd < 0 && errno == EINTR);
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

bool is_regular_file(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int create_host(const char* dos_path) {
  const auto target = locate(dos_path, false);
  if (!target || target->name.empty()) return -1;
  std::string host_path;
  if (auto existing = find_entry(target->host_dir, target->name)) {
    // Truncate only a regular file; a dangling link would create its target
    // somewhere outside the directory named.
    if (!is_regular_file(*existing)) return -1;
    host_path = std::move(*existing);
  } else {
    const auto name = new_host_name(target->name);
    if (!name) return -1;
    host_path = host_join(target->host_dir, *name);
  }
  return open_host(host_path, O_RDWR | O_CREAT | O_TRUNC);
}

// create_file_mode: never through a link.  O_EXCL for a new name and
// O_NOFOLLOW for a found one also stop a link put in place after the lookup.
int create_host_nofollow(const char* dos_path, mode_t mode) {
  const auto target = locate(dos_path, false);
  if (!target || target->name.empty()) return -1;
  if (const auto existing = find_entry(target->host_dir, target->name)) {
    struct stat st {};
    // A read-only file is not truncated, not even by root.
    if (::lstat(existing->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return -1;
    return open_host(*existing, O_RDWR | O_TRUNC | O_NOFOLLOW);
  }
  const auto name = new_host_name(target->name);
  if (!name) return -1;
  return open_host(host_join(target->host_dir, *name), O_RDWR | O_CREAT | O_EXCL, mode);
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

}  // namespace

int open_file(const char* dos_path, Access access) noexcept {
  try {
    const auto host_path = existing_host_path(dos_path);
    if (!host_path) return -1;
    const int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
    return open_host(*host_path, flags);
  } catch (...) {
    return -1;
  }
}

int create_file(const char* dos_path) noexcept {
  try {
    return create_host(dos_path);
  } catch (...) {
    return -1;
  }
}

namespace {

// Reads until `count` bytes are in or the file ends, going on after reads that
// come back short or are interrupted; `read_at` reads at `done` bytes in.
// Any read that fails fails the call, even after part of the count came
// in: the next read might pass (a disk that gets it right the second time),
// and the error would then never be told.
template <typename ReadAt>
int32_t read_fully(uint32_t count, ReadAt read_at) noexcept {
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = read_at(done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
    } else if (n == 0) {
      break;  // end of file
    } else if (errno != EINTR) {
      return failed_with(errno, -1);
    }
  }
  return static_cast<int32_t>(done);
}

}  // namespace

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
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
      // Full: DOS reports the short count, not an error.
      return failed_with(n == 0 ? ENOSPC : errno, static_cast<int32_t>(done));
    } else {
      return failed_with(errno, done > 0 ? static_cast<int32_t>(done) : -1);
    }
  }
  return static_cast<int32_t>(done);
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
  int result = 0;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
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

bool delete_file(const char* dos_path) noexcept {
  try {
    const auto host_path = existing_host_path(dos_path);
    if (!host_path || !is_regular_file(*host_path)) return false;
    return ::unlink(host_path->c_str()) == 0;
  } catch (...) {
    return false;
  }
}

int last_error() noexcept { return last_failure.load(std::memory_order_relaxed); }

bool file_exists(const char* dos_path) noexcept {
  const int handle = open_file(dos_path, Access::read);
  if (handle < 0) return false;
  close_file(handle);
  return true;
}

int create_file_mode(const char* dos_path, unsigned host_mode) noexcept {
  try {
    return create_host_nofollow(dos_path, static_cast<mode_t>(host_mode & 07777));
  } catch (...) {
    return -1;
  }
}

int create_new_file(const char* dos_path, unsigned host_mode) noexcept {
  try {
    const auto target = locate(dos_path, false);
    if (!target || target->name.empty()) return -1;
    if (find_entry(target->host_dir, target->name)) return failed_with(EEXIST, -1);  // taken under another case
    const auto name = new_host_name(target->name);
    if (!name) return -1;
    return open_host(host_join(target->host_dir, *name), O_RDWR | O_CREAT | O_EXCL,
                     static_cast<mode_t>(host_mode & 07777));
  } catch (...) {
    return -1;
  }
}

bool restrict_to_owner(int handle) noexcept {
  const int fd = host_fd(handle);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  return ::fchmod(fd, st.st_mode & S_IRWXU) == 0;
}

int open_update_nofollow(const char* dos_path) noexcept {
  try {
    const auto host_path = existing_host_path(dos_path);
    if (!host_path) return -1;
    // O_NOFOLLOW turns a link away (ELOOP); open_host keeps only regular files.
    const int handle = open_host(*host_path, O_RDWR | O_NOFOLLOW);
    if (handle < 0) return -1;
    // Root may write a file without write bits; DOS would not, so neither do we.
    struct stat st {};
    if (::fstat(host_fd(handle), &st) != 0 || (st.st_mode & S_IWUSR) == 0) {
      close_file(handle);
      return -1;
    }
    return handle;
  } catch (...) {
    return -1;
  }
}

bool current_directory(char* out, size_t cap) noexcept {
  if (out == nullptr || cap == 0) return false;
  out[0] = '\0';
  try {
    const auto cwd = host_current_directory();
    if (!cwd) return false;
    const std::string text = dos_path_of(*cwd);
    if (text.size() >= cap) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
  } catch (...) {
    out[0] = '\0';
    return false;
  }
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

}  // namespace dos

namespace dos {

bool random_bits(uint64_t& bits) noexcept {
  ssize_t got = -1;
  do {
    got = ::getrandom(&bits, sizeof bits, 0);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof bits);
}

int open_host_file(const char* host_path) noexcept {
  if (host_path == nullptr) return -1;
  try {
    return open_host(host_path, O_RDONLY);
  } catch (...) {
    return -1;
  }
}

}  // namespace dos

namespace dos {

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
