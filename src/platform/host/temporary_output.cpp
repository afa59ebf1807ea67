#include "platform/host/temporary_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/retry_on_eintr.h"
#include "platform/host/replaced_file.h"
#include "platform/host/stale_temporaries.h"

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

// The permissions of a new file the user makes: `bits` less the umask.
mode_t new_file_mode(unsigned bits) {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return static_cast<mode_t>(bits & 0777 & ~mask);
}

// A file system that makes no unnamed files says so with one of these.
bool no_unnamed_files(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// The file being replaced, by its name in the folder and never through a
// link, while it is still the file checked: opened for reading, which gives
// its attributes without /proc, or, where the user may not read it, as a
// handle that neither reads nor writes.
ReplacedFile open_replaced(int dir_fd, const char* name, const dos::FileIdentity& checked) {
  constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  // Looked at before it is opened for reading: a device put there meanwhile
  // is never opened (opening one can do things of its own).
  struct stat named {};
  if (::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return ReplacedFile{};
  ReplacedFile old{dos::retry_on_eintr([&] { return ::openat(dir_fd, name, O_RDONLY | O_NONBLOCK | kFlags); }), true};
  if (old.fd < 0) old = ReplacedFile{::openat(dir_fd, name, O_PATH | kFlags), false};
  if (old.fd >= 0 && dos::identity_of_descriptor(old.fd) != checked) {
    ::close(old.fd);
    old.fd = -1;
  }
  return old;
}

}  // namespace

TemporaryOutput::~TemporaryOutput() {
  discard();
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

void TemporaryOutput::discard() noexcept {
  file_ = dos::File{};
  if (live_ && ::unlinkat(dir_fd_, name_.c_str(), 0) != 0 && errno != ENOENT) {
    const int error = errno;
    try {
      left_ = LeftTemporary{dir_ == "." ? name_ : dir_ + "/" + name_, error};
    } catch (...) {
      left_ = LeftTemporary{std::string{}, error};
    }
  }
  live_ = false;
  cleanup_.reset();
  // Closed only now: until the name is gone the lock says it is in use.
  if (hold_fd_ >= 0) ::close(hold_fd_);
  hold_fd_ = -1;
}

std::optional<LeftTemporary> TemporaryOutput::abandon() noexcept {
  discard();
  return left_;
}

Problem TemporaryOutput::create(const OutputTarget& target) noexcept {
  try {
    target_ = target;
    split_path(target.path, dir_, base_);
    dir_fd_ = ::open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) return system_problem(errno);
    const int fd = ::openat(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0 && !no_unnamed_files(errno)) return system_problem(errno);
    if (fd < 0) {
      // Only here does the program name its temporaries: only here can one
      // that a killed run left be found.
      sweep_stale_temporaries(dir_fd_, swept_);
      return create_named();
    }
    // An unnamed file is named through /proc (linking a descriptor alone
    // takes a privilege): without /proc, a named temporary from the start.
    if (::access("/proc/self/fd", F_OK) != 0) {
      ::close(fd);
      return create_named();
    }
    unnamed_ = true;
    lock_temporary(fd);  // nobody else can reach it; locked for the moment it has a name
    return adopt(fd);
  } catch (...) {
    return system_problem(ENOMEM);
  }
}

Problem TemporaryOutput::create_named() noexcept {
  int lock_error = 0;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    if (!make_temporary_name(name_)) return system_problem(errno);
    const int fd =
        ::openat(dir_fd_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0 && errno == EEXIST) continue;  // taken: another name
    if (fd < 0) return system_problem(errno);
    // Guarded from the moment it exists: made by this open, it is ours.
    live_ = true;
    cleanup_.emplace(dir_fd_, name_.c_str());
    mark_temporary(fd);
    // Locked before anything is written, where the file system takes locks;
    // where it takes none the output goes on unlocked, and no sweep ever
    // removes such a file.
    const TemporaryLock lock = lock_temporary(fd);
    if (lock == TemporaryLock::held || lock == TemporaryLock::unavailable) return adopt(fd);
    // One that cannot be locked goes at once, and the lock's error is told
    // if no other name can be had.
    lock_error = errno;
    hold_fd_ = fd;
    discard();
    if (lock == TemporaryLock::failed) return system_problem(lock_error);
  }
  return system_problem(lock_error != 0 ? lock_error : EEXIST);
}

// The temporary's descriptor becomes the file written and, by a duplicate,
// the hold on it that outlives the file's close until it is put in place.
Problem TemporaryOutput::adopt(int fd) noexcept {
  hold_fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  file_ = dos::File(dos::adopt_host_descriptor(fd));
  if (hold_fd_ < 0 || !file_) {
    discard();
    return system_problem(EMFILE);
  }
  return Problem{};
}

Problem TemporaryOutput::close() noexcept {
  if (hold_fd_ < 0) return system_problem(EBADF);
  if (!file_) return Problem{};  // closed already
  const Problem problem = close_file();
  if (problem) discard();
  return problem;
}

Problem TemporaryOutput::close_file() noexcept {
  const int fd = dos::host_descriptor(file_.handle());
  if (fd < 0) return system_problem(EBADF);
  // The marker of a named temporary is not the output's.
  if (!unnamed_ && !unmark_temporary(fd)) return system_problem(errno);
  if (target_.exists) {
    // The attributes come from the file checked, and only while the name
    // still reaches it (else the rename refuses anyway).
    const ReplacedFile old = open_replaced(dir_fd_, base_.c_str(), target_.identity);
    const Problem problem = keep_replaced_attributes(fd, old, target_);
    if (old.fd >= 0) ::close(old.fd);
    if (problem) return problem;
  } else if (const Problem problem = set_permissions(fd, new_file_mode(target_.new_mode))) {
    return problem;
  }
  // No fsync: it would make every run wait for the disk (some twenty times
  // the time of the copy itself on a large file). The name comes after the
  // close, so no failure of the program's own and no signal can leave a part
  // under the target's name; after a power cut, file systems that write a
  // replaced file's data before the rename (ext4's default) keep that too.
  if (!file_.close()) return system_problem(dos::last_error());
  return Problem{};
}

Problem TemporaryOutput::link_as(const char* name) noexcept {
  if (::linkat(hold_fd_, "", dir_fd_, name, AT_EMPTY_PATH) == 0) return Problem{};
  // Linking by descriptor alone takes a privilege; its name in /proc does not.
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", hold_fd_);
  if (::linkat(AT_FDCWD, path, dir_fd_, name, AT_SYMLINK_FOLLOW) == 0) return Problem{};
  return system_problem(errno);
}

// An unnamed temporary gets a temporary name for the rename over a file.
Problem TemporaryOutput::give_name() noexcept {
  try {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
      if (!make_temporary_name(name_)) return system_problem(errno);
      const Problem problem = link_as(name_.c_str());
      if (problem.failure == Failure::system && problem.error == EEXIST) continue;
      if (problem) return problem;
      live_ = true;
      cleanup_.emplace(dir_fd_, name_.c_str());
      return Problem{};
    }
    return system_problem(EEXIST);
  } catch (...) {
    return system_problem(ENOMEM);
  }
}

Problem TemporaryOutput::rename_over_target() noexcept {
  struct statx st {};
  dos::FileIdentity identity;
  const bool found = dos::stat_identity(dir_fd_, base_.c_str(), AT_SYMLINK_NOFOLLOW, st, identity);
  // A name taken by a file nobody checked: another program made it meanwhile,
  // or put it in place of the file that was checked.
  const Problem taken{target_.exists ? Failure::changed : Failure::created, 0, PathKind::regular};
  if (target_.exists && found) {
    // The file checked must still be there: a link or another file put in
    // its place since is not replaced.
    if (S_ISLNK(st.stx_mode) || identity != target_.identity) return taken;
    if (unnamed_) {
      if (const Problem problem = give_name()) return problem;
    }
    if (::renameat(dir_fd_, name_.c_str(), dir_fd_, base_.c_str()) != 0) return system_problem(errno);
    return Problem{};
  }
  // A free name (or one whose file has gone since) must still be free: the
  // link or the rename itself refuses to replace anything that appeared
  // there meanwhile.
  if (unnamed_) {
    const Problem problem = link_as(base_.c_str());
    return problem.failure == Failure::system && problem.error == EEXIST ? taken : problem;
  }
  if (::renameat2(dir_fd_, name_.c_str(), dir_fd_, base_.c_str(), RENAME_NOREPLACE) == 0) return Problem{};
  if (errno == EEXIST) return taken;
  if (errno != EINVAL && errno != ENOSYS) return system_problem(errno);
  // A file system without that rename: the check just before must do.
  if (found) return taken;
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
  discard();  // the name is the target's now: only the descriptor and the guard go
  return Problem{};
}

}  // namespace host
