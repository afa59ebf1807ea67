#include "platform/host/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "platform/dos/retry_on_eintr.h"

namespace host {
namespace {

constexpr std::string_view kPrefix = ".clkbx-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kHexDigits = 16;

// A descriptor of the entry that can carry a lock, never through a link and
// never waiting on anything; -1 when none can be had.
int open_lockable(int dir_fd, const char* name) {
  for (const int access : {O_RDONLY, O_WRONLY}) {
    const int fd = ::openat(dir_fd, name, access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
  }
  return -1;
}

// Removes one stale temporary: this user's regular file, unlocked, and still
// the file the name reaches while the lock is held.
bool remove_if_stale(int dir_fd, const char* name) {
  // Looked at before it is opened: opening a device can do things of its own.
  struct stat listed {};
  if (::fstatat(dir_fd, name, &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode) ||
      listed.st_uid != ::geteuid())
    return false;
  const int fd = open_lockable(dir_fd, name);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() && lock_temporary(fd) &&
      ::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino)
    removed = ::unlinkat(dir_fd, name, 0) == 0;
  ::close(fd);
  return removed;
}

// The folders (device, inode) swept while a SweepEachFolderOnce lives.
std::optional<std::set<std::pair<dev_t, ino_t>>> swept_folders;

// False when the folder was swept before in this run; a folder that cannot
// be looked at is swept every time.
bool first_sweep_of(int dir_fd) {
  struct stat folder {};
  if (!swept_folders || ::fstat(dir_fd, &folder) != 0) return true;
  return swept_folders->emplace(folder.st_dev, folder.st_ino).second;
}

}  // namespace

SweepEachFolderOnce::SweepEachFolderOnce() noexcept : outermost_(!swept_folders) {
  if (outermost_) swept_folders.emplace();
}

SweepEachFolderOnce::~SweepEachFolderOnce() {
  if (outermost_) swept_folders.reset();
}

bool is_temporary_name(const char* name) noexcept {
  const std::string_view text(name);
  if (text.size() != kPrefix.size() + kHexDigits + kSuffix.size() || !text.starts_with(kPrefix) ||
      !text.ends_with(kSuffix))
    return false;
  for (const char c : text.substr(kPrefix.size(), kHexDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool lock_temporary(int fd) noexcept {
  const int result = dos::retry_on_eintr([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
  return result == 0;
}

void sweep_stale_temporaries(int dir_fd, std::vector<std::string>& removed) noexcept {
  try {
    if (!first_sweep_of(dir_fd)) return;
  } catch (...) {
    // Out of memory for the record: swept as if it were the first time.
  }
  const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* listing = ::fdopendir(list_fd);
  if (listing == nullptr) {
    ::close(list_fd);
    return;
  }
  try {
    while (const dirent* entry = ::readdir(listing)) {
      if (is_temporary_name(entry->d_name) && remove_if_stale(dir_fd, entry->d_name))
        removed.emplace_back(entry->d_name);
    }
  } catch (...) {
    // Out of memory for a name: the rest stay for a later run.
  }
  ::closedir(listing);
}

}  // namespace host
