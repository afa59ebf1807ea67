#include "platform/host/temporary_output.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace host {
namespace {

// Names tried before giving up when each is taken.
constexpr int kNameTries = 8;

// The directory part and the name part of a path.
void split_path(const std::string& path, std::string& dir, std::string& base) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    base = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
}

// ".clkbx-" and 64 random bits in hex: no other user can guess it.
bool random_name(std::string& name) {
  uint64_t bits = 0;
  ssize_t got = -1;
  do {
    got = ::getrandom(&bits, sizeof bits, 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof bits)) return false;
  char text[32];
  std::snprintf(text, sizeof text, ".clkbx-%016llx.tmp", static_cast<unsigned long long>(bits));
  name = text;
  return true;
}

// The permissions of a new file the user makes: `bits` less the umask.
mode_t new_file_mode(unsigned bits) {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return static_cast<mode_t>(bits & 0777 & ~mask);
}

}  // namespace

TemporaryOutput::~TemporaryOutput() {
  discard();
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

void TemporaryOutput::discard() noexcept {
  file_ = dos::File{};
  if (live_) ::unlinkat(dir_fd_, name_.c_str(), 0);
  live_ = false;
  cleanup_.reset();
}

Problem TemporaryOutput::create(const OutputTarget& target) noexcept {
  try {
    target_ = target;
    std::string dir;
    split_path(target.path, dir, base_);
    dir_fd_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) return system_problem(errno);
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
      if (!random_name(name_)) return system_problem(errno);
      const int fd = ::openat(dir_fd_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                              0600);
      if (fd < 0 && errno == EEXIST) continue;  // taken: another name
      if (fd < 0) return system_problem(errno);
      // Guarded from the moment it exists, before anything is written to it.
      live_ = true;
      cleanup_.emplace(dir_fd_, name_.c_str());
      file_ = dos::File(dos::adopt_host_descriptor(fd));
      if (!file_) {
        discard();
        return system_problem(EMFILE);
      }
      return Problem{};
    }
    return system_problem(EEXIST);
  } catch (...) {
    return system_problem(ENOMEM);
  }
}

Problem TemporaryOutput::close() noexcept {
  if (!live_) return system_problem(EBADF);
  if (!file_) return Problem{};  // closed already
  const Problem problem = close_file();
  if (problem) discard();
  return problem;
}

Problem TemporaryOutput::close_file() noexcept {
  const int fd = dos::host_descriptor(file_.handle());
  if (fd < 0) return system_problem(EBADF);
  // The owner first: changing it clears set-id bits that the mode then sets.
  if (target_.exists) {
    // Only root may give a file away; otherwise the output is the user's.
    const int given = ::fchown(fd, target_.owner, target_.group);
    (void)given;
  }
  if (::fchmod(fd, target_.exists ? static_cast<mode_t>(target_.mode) : new_file_mode(target_.new_mode)) != 0)
    return system_problem(errno);
  // No fsync: it would make every run wait for the disk (some twenty times
  // the time of the copy itself on a large file). The rename comes after the
  // close, so no failure of the program's own and no signal can leave a part
  // under the target's name; after a power cut, file systems that write a
  // replaced file's data before the rename (ext4's default) keep that too.
  if (!file_.close()) return system_problem(dos::last_error());
  return Problem{};
}

Problem TemporaryOutput::rename_over_target() noexcept {
  struct statx st {};
  dos::FileIdentity identity;
  const bool found = dos::stat_identity(dir_fd_, base_.c_str(), AT_SYMLINK_NOFOLLOW, st, identity);
  if (target_.exists && found) {
    // The file checked must still be there: a link or another file put in
    // its place since is not replaced.
    if (S_ISLNK(st.stx_mode) || identity != target_.identity)
      return Problem{Failure::changed, 0, PathKind::regular};
    if (::renameat(dir_fd_, name_.c_str(), dir_fd_, base_.c_str()) != 0) return system_problem(errno);
    return Problem{};
  }
  // A free name (or one whose file has gone since) must still be free: the
  // rename itself refuses to replace anything that appeared there meanwhile.
  if (::renameat2(dir_fd_, name_.c_str(), dir_fd_, base_.c_str(), RENAME_NOREPLACE) == 0) return Problem{};
  if (errno == EEXIST) return Problem{Failure::changed, 0, PathKind::regular};
  if (errno != EINVAL && errno != ENOSYS) return system_problem(errno);
  // A file system without that rename: the check just before must do.
  if (found) return Problem{Failure::changed, 0, PathKind::regular};
  if (::renameat(dir_fd_, name_.c_str(), dir_fd_, base_.c_str()) != 0) return system_problem(errno);
  return Problem{};
}

Problem TemporaryOutput::commit() noexcept {
  Problem problem = close();
  if (problem) return problem;
  problem = rename_over_target();
  if (problem) {
    discard();
    return problem;
  }
  live_ = false;
  cleanup_.reset();
  return Problem{};
}

}  // namespace host
