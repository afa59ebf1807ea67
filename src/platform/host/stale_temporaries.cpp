#include "platform/host/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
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
constexpr std::size_t kDrawnDigits = 8;

// The marker a temporary carries where the file system keeps attributes.
constexpr const char* kMarkerName = "user.clkbx.temporary";
constexpr std::array<char, 1> kMarkerValue = {'1'};

// The 8 digits that follow the 8 drawn ones: a mix of the drawn bits that a
// name typed by hand or picked by chance meets once in 2^32.
uint32_t derived_digits(uint32_t drawn) {
  uint64_t x = (static_cast<uint64_t>(drawn) << 8) ^ 0x636c6b6278746d70ULL;  // "clkbxtmp"
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return static_cast<uint32_t>(x >> 32);
}

bool hex_value(std::string_view digits, uint32_t& value) {
  value = 0;
  for (const char c : digits) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      return false;
    }
    value = value << 4 | digit;
  }
  return true;
}

// Where a file system keeps extended attributes, our temporaries carry the
// marker; a file there without it is not one of ours. Where it keeps none,
// the name alone speaks.
bool carries_marker_if_kept(int fd) {
  std::array<char, 4> value{};
  const ssize_t size = ::fgetxattr(fd, kMarkerName, value.data(), value.size());
  if (size < 0) return errno == ENOTSUP;
  return static_cast<std::size_t>(size) == kMarkerValue.size() && value[0] == kMarkerValue[0];
}

// No process has the file open but this one (and nothing is executing it):
// a write lease is granted on nothing else. The lease goes at once; a break
// of it in that instant is told by a signal that is ignored by default, not
// by SIGIO, which would end the program.
bool open_nowhere_else(int fd) {
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return false;
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) return false;
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
  return true;
}

// No process holds a record (fcntl) lock on any part of it.
bool no_record_lock(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A regular file of this user with no other name.
bool lone_own_file(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

// The folders (device, inode) swept and the run's sources while a
// SweepEachFolderOnce lives.
struct RunSweep {
  std::set<std::pair<dev_t, ino_t>> folders;
  std::vector<FileIdentity> sources;
};
std::optional<RunSweep> run_sweep;

bool is_run_source(const struct stat& st) {
  if (!run_sweep) return false;
  for (const FileIdentity& source : run_sweep->sources)
    if (source.device == static_cast<uint64_t>(st.st_dev) && source.inode == static_cast<uint64_t>(st.st_ino))
      return true;
  return false;
}

// Removes one stale temporary when every rule holds, checked on one handle
// opened without following a link, and the name still reaches that file.
bool remove_if_stale(int dir_fd, const char* name) {
  // Looked at before it is opened: opening a device can do things of its own.
  struct stat listed {};
  if (::fstatat(dir_fd, name, &listed, AT_SYMLINK_NOFOLLOW) != 0 || !lone_own_file(listed) || is_run_source(listed))
    return false;
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) == 0 && same_file(held, listed) && lone_own_file(held) && carries_marker_if_kept(fd) &&
      open_nowhere_else(fd) && lock_temporary(fd) == TemporaryLock::held && no_record_lock(fd) &&
      ::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(named, held) && lone_own_file(named))
    removed = ::unlinkat(dir_fd, name, 0) == 0;
  ::close(fd);
  return removed;
}

// False when the folder was swept before in this run; a folder that cannot
// be looked at is swept every time.
bool first_sweep_of(int dir_fd) {
  struct stat folder {};
  if (!run_sweep || ::fstat(dir_fd, &folder) != 0) return true;
  return run_sweep->folders.emplace(folder.st_dev, folder.st_ino).second;
}

}  // namespace

SweepEachFolderOnce::SweepEachFolderOnce(std::vector<FileIdentity> sources) noexcept : outermost_(!run_sweep) {
  if (outermost_) run_sweep.emplace(RunSweep{{}, std::move(sources)});
}

SweepEachFolderOnce::~SweepEachFolderOnce() {
  if (outermost_) run_sweep.reset();
}

bool make_temporary_name(std::string& name) noexcept {
  uint32_t drawn = 0;
  const ssize_t got = dos::retry_on_eintr([&] { return ::getrandom(&drawn, sizeof drawn, 0); });
  if (got != static_cast<ssize_t>(sizeof drawn)) return false;
  char text[32];
  std::snprintf(text, sizeof text, ".clkbx-%08x%08x.tmp", static_cast<unsigned>(drawn),
                static_cast<unsigned>(derived_digits(drawn)));
  try {
    name = text;
  } catch (...) {
    errno = ENOMEM;
    return false;
  }
  return true;
}

bool is_temporary_name(const char* name) noexcept {
  const std::string_view text(name);
  if (text.size() != kPrefix.size() + kHexDigits + kSuffix.size() || !text.starts_with(kPrefix) ||
      !text.ends_with(kSuffix))
    return false;
  uint32_t drawn = 0;
  uint32_t derived = 0;
  return hex_value(text.substr(kPrefix.size(), kDrawnDigits), drawn) &&
         hex_value(text.substr(kPrefix.size() + kDrawnDigits, kHexDigits - kDrawnDigits), derived) &&
         derived == derived_digits(drawn);
}

void mark_temporary(int fd) noexcept {
  // Where it cannot be set, the temporary is simply never swept.
  ::fsetxattr(fd, kMarkerName, kMarkerValue.data(), kMarkerValue.size(), 0);
}

bool unmark_temporary(int fd) noexcept {
  return ::fremovexattr(fd, kMarkerName) == 0 || errno == ENODATA || errno == ENOTSUP;
}

TemporaryLock lock_temporary(int fd) noexcept {
  if (dos::retry_on_eintr([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) return TemporaryLock::held;
  if (errno == EWOULDBLOCK) return TemporaryLock::taken;
  if (errno == ENOLCK || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) return TemporaryLock::unavailable;
  return TemporaryLock::failed;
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
