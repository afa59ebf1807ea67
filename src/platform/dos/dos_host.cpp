#include "platform/dos/dos_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/dos/dos_names.h"
#include "platform/dos/retry_on_eintr.h"

namespace dos {

FileIdentity identity_of_statx(const struct statx& st) noexcept {
  FileIdentity identity;
  identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  identity.inode = st.stx_ino;
  identity.born = (st.stx_mask & STATX_BTIME) != 0;
  const struct statx_timestamp& stamp = identity.born ? st.stx_btime : st.stx_ctime;
  identity.stamp_seconds = stamp.tv_sec;
  identity.stamp_nanoseconds = stamp.tv_nsec;
  if (!identity.born) identity.size = st.stx_size;
  return identity;
}

bool stat_identity(int dir_fd, const char* path, int flags, struct statx& st, FileIdentity& identity) noexcept {
  st = {};
  const int result = retry_on_eintr([&] { return ::statx(dir_fd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &st); });
  if (result != 0) return false;
  identity = identity_of_statx(st);
  return true;
}

std::optional<FileIdentity> identity_of_descriptor(int fd) noexcept {
  struct statx st {};
  FileIdentity identity;
  if (fd < 0 || !stat_identity(fd, "", AT_EMPTY_PATH, st, identity)) return std::nullopt;
  return identity;
}

uint64_t host_link_count(int handle) noexcept {
  struct stat st {};
  const int fd = host_descriptor(handle);
  return fd >= 0 && ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_nlink) : 0;
}

namespace {

// A directory descriptor that closes itself.
class Directory {
 public:
  explicit Directory(const std::string& path) {
    fd_ = retry_on_eintr([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  }
  ~Directory() {
    if (fd_ >= 0) ::close(fd_);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// The name in the directory, not followed when it is a link, is still the
// regular file of that identity.
bool still_there(int dir_fd, const HostFile& file) {
  struct statx st {};
  FileIdentity identity;
  return stat_identity(dir_fd, file.name.c_str(), AT_SYMLINK_NOFOLLOW, st, identity) && S_ISREG(st.stx_mode) &&
         identity == file.identity;
}

bool usable_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int open_for_update(const HostFile& file) {
  if (!usable_name(file.name)) return -1;
  const Directory dir(file.dir);
  // Checked before the open, so that nothing but the listed file (no fifo, no
  // device) is ever opened, and again on the open file, which is what counts.
  if (dir.fd() < 0 || !still_there(dir.fd(), file)) return -1;
  const int fd = retry_on_eintr(
      [&] { return ::openat(dir.fd(), file.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return -1;
  struct statx st {};
  FileIdentity identity;
  // Root may write a file without write bits; DOS would not, so neither do we.
  if (!stat_identity(fd, "", AT_EMPTY_PATH, st, identity) || !S_ISREG(st.stx_mode) || (st.stx_mode & S_IWUSR) == 0 ||
      identity != file.identity) {
    ::close(fd);
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return adopt_host_descriptor(fd);
}

}  // namespace

std::optional<HostFile> resolve_host_file(const char* dos_path) noexcept {
  try {
    const auto target = locate(dos_path, false);
    if (!target || target->name.empty()) return std::nullopt;
    const auto host_path = find_entry(target->host_dir, target->name);
    struct statx st {};
    FileIdentity identity;
    if (!host_path || !stat_identity(AT_FDCWD, host_path->c_str(), 0, st, identity) || !S_ISREG(st.stx_mode))
      return std::nullopt;
    return HostFile{target->host_dir, host_path->substr(host_path->rfind('/') + 1), identity};
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<HostFile> host_file_of_handle(const char* host_path, int handle) noexcept {
  try {
    if (host_path == nullptr) return std::nullopt;
    const std::string_view path(host_path);
    const std::size_t slash = path.rfind('/');
    HostFile file;
    if (slash == std::string_view::npos) {
      file.dir = ".";
      file.name = std::string(path);
    } else {
      file.dir = slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
      file.name = std::string(path.substr(slash + 1));
    }
    const auto identity = identity_of_descriptor(host_descriptor(handle));
    if (!usable_name(file.name) || !identity) return std::nullopt;
    file.identity = *identity;
    return file;
  } catch (...) {
    return std::nullopt;
  }
}

bool reaches_file(const char* dos_path, const FileIdentity& identity) noexcept {
  try {
    const auto host_path = existing_host_path(dos_path);
    struct statx st {};
    FileIdentity now;
    return host_path && stat_identity(AT_FDCWD, host_path->c_str(), 0, st, now) && S_ISREG(st.stx_mode) &&
           now == identity;
  } catch (...) {
    return false;
  }
}

int open_host_file_for_update(const HostFile& file) noexcept {
  try {
    return open_for_update(file);
  } catch (...) {
    return -1;
  }
}

bool remove_host_file(const HostFile& file, int& error) noexcept {
  error = 0;
  if (!usable_name(file.name)) return false;
  const Directory dir(file.dir);
  if (dir.fd() < 0) {
    error = errno;
    return false;
  }
  // The name could have been given to another file since the caller opened
  // its own: then it is not ours to delete.
  if (!still_there(dir.fd(), file)) return false;
  if (::unlinkat(dir.fd(), file.name.c_str(), 0) == 0) return true;
  error = errno;
  return false;
}

std::optional<DataExtent> next_data_extent(int handle, int64_t from, int64_t end) noexcept {
  if (from >= end) return std::nullopt;
  const int fd = host_descriptor(handle);
  // No descriptor: all of it, so the writes that follow fail and say so.
  if (fd < 0) return DataExtent{from, end};
  const off_t start = ::lseek(fd, from, SEEK_DATA);
  if (start < 0) {
    if (errno == ENXIO) return std::nullopt;  // only a hole is left
    return DataExtent{from, end};             // holes cannot be told here
  }
  if (start >= end) return std::nullopt;
  const off_t hole = ::lseek(fd, start, SEEK_HOLE);
  return DataExtent{start, hole < 0 ? end : std::min<int64_t>(hole, end)};
}

}  // namespace dos
