#include "platform/host/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/dos/retry_on_eintr.h"
#include "platform/host/replaced_file.h"

namespace host {
namespace {

// Links followed at most, as the kernel follows them.
constexpr int kMaxLinks = 40;

Problem failure(Failure what) { return Problem{what, 0, PathKind::regular}; }

// An O_PATH handle neither reads nor writes: it cannot hang on a fifo or
// wake a device, and needs no permission on the file itself.
int open_path(const char* path, int extra_flags) {
  const int fd = dos::retry_on_eintr([&] { return ::open(path, O_PATH | O_CLOEXEC | extra_flags); });
  return fd;
}

// The folder part of a path ("." for a bare name).
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's sticky-folder rule for links, applied in every folder: a link
// is followed when it is the user's own or, for all but root, its folder's
// owner's. Root follows only its own: another user's link could send root's
// output onto any file of the system.
bool trusted_link(const struct stat& link, const std::string& path) {
  const uid_t me = ::geteuid();
  if (link.st_uid == me) return true;
  struct stat folder {};
  return me != 0 && ::stat(folder_of(path).c_str(), &folder) == 0 && link.st_uid == folder.st_uid;
}

// The name itself when it is no link, else the file its links reach. The
// links are read one by one, each checked, only to learn the folder and name
// the output is renamed to; the file is then reached by the name as given,
// so the kernel follows the links with its own guards (fs.protected_symlinks),
// and only when both reach the same file is it the target.
Problem resolve(const char* path, bool follow_link, OutputTarget& target, std::optional<FileIdentity>& reached) {
  std::string at = path;
  struct stat st {};
  for (int hops = 0;; ++hops) {
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno == ENOENT && hops > 0) return failure(Failure::dangling_link);
      if (errno != ENOENT) return system_problem(errno);
      target.path = at;  // a new file; a missing directory shows when the temporary is made
      return Problem{};
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (!follow_link) return failure(Failure::symbolic_link);
    if (!trusted_link(st, at)) return failure(Failure::foreign_link);
    if (hops == kMaxLinks) return system_problem(ELOOP);
    std::string contents(PATH_MAX, '\0');
    const ssize_t length = ::readlink(at.c_str(), contents.data(), contents.size());
    if (length < 0) return system_problem(errno);
    if (static_cast<std::size_t>(length) >= contents.size()) return system_problem(ENAMETOOLONG);
    contents.resize(static_cast<std::size_t>(length));
    at = contents.starts_with('/') ? contents : folder_of(at) + "/" + contents;
  }
  target.path = at;
  target.exists = true;
  if (at == path) return Problem{};
  const int fd = open_path(path, 0);
  if (fd < 0) return errno == ENOENT ? failure(Failure::dangling_link) : system_problem(errno);
  reached = dos::identity_of_descriptor(fd);
  ::close(fd);
  if (!reached) return system_problem(EIO);
  return Problem{};
}

// Checks the file found at the resolved name, on one handle opened without
// following a link, so the file checked is the file described.
Problem examine(OutputTarget& target, const std::optional<FileIdentity>& source,
                const std::optional<FileIdentity>& reached) {
  const int fd = open_path(target.path.c_str(), O_NOFOLLOW);
  if (fd < 0) {
    // Gone or swapped for a link since it was resolved.
    return errno == ELOOP ? failure(Failure::changed) : system_problem(errno);
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  const int stat_error = errno;
  const auto identity = dos::identity_of_descriptor(fd);
  ::close(fd);
  if (!stated || !identity) return system_problem(stated ? EIO : stat_error);
  if (S_ISLNK(st.st_mode)) return failure(Failure::changed);
  // The file the kernel reached through the links must be the one found here.
  if (reached && *reached != *identity) return failure(Failure::changed);
  target.identity = *identity;
  if (source && dos::same_inode(*source, target.identity)) return failure(Failure::same_as_source);
  if (!S_ISREG(st.st_mode)) return Problem{Failure::not_regular, 0, path_kind_of(st.st_mode)};
  if ((st.st_mode & S_IWUSR) == 0) return failure(Failure::read_only);
  if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return system_problem(errno);
  // Refused here, before anything is transformed: the replacement would be
  // another user's file made the replacing user's (and in a sticky folder
  // the rename would be refused only at the end).
  if (const Problem problem = ownership_problem(st)) return problem;
  target.mode = static_cast<unsigned>(st.st_mode & 07777);
  target.owner = st.st_uid;
  target.group = st.st_gid;
  target.links = st.st_nlink;
  return Problem{};
}

// The permission bits of the regular file a handle has open, set-id and
// sticky bits left out; 0666 for anything else (a pipe, a terminal).
unsigned permissions_of(const dos::File& file) {
  struct stat st {};
  const int fd = dos::host_descriptor(file.handle());
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0666;
  return static_cast<unsigned>(st.st_mode & 0777);
}

}  // namespace

std::optional<FileIdentity> identity_of_descriptor(int fd) noexcept {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return dos::identity_of_descriptor(fd);
}

std::optional<FileIdentity> identity_of_file(const dos::File& file) noexcept {
  return identity_of_descriptor(dos::host_descriptor(file.handle()));
}

std::optional<FileIdentity> identity_of(const char* path) noexcept {
  if (path == nullptr) return std::nullopt;
  const int fd = open_path(path, 0);
  if (fd < 0) return std::nullopt;
  const auto identity = identity_of_descriptor(fd);
  ::close(fd);
  return identity;
}

TargetCheck check_output_target(const char* path, const dos::File& source, const OutputExpectation& expected) noexcept {
  TargetCheck check;
  try {
    if (path == nullptr || *path == '\0') {
      check.problem = system_problem(ENOENT);
      return check;
    }
    check.target.new_mode = permissions_of(source);
    std::optional<FileIdentity> reached;
    check.problem = resolve(path, expected.follow_link, check.target, reached);
    if (check.problem || !check.target.exists) return check;
    check.problem = examine(check.target, identity_of_file(source), reached);
    if (check.problem || expected.replace_any) return check;
    if (!expected.agreed) {
      check.problem = failure(Failure::exists);
    } else if (*expected.agreed != check.target.identity) {
      check.problem = failure(Failure::changed);
    }
  } catch (...) {
    check.problem = system_problem(ENOMEM);
  }
  return check;
}

}  // namespace host
