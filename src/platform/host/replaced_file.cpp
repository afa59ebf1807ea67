#include "platform/host/replaced_file.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr mode_t kSetIdBits = S_ISUID | S_ISGID;

bool in_group(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  return false;
}

// The attributes an owner may set on a file: the user's own, the ACL, and
// for root the trusted ones. Security labels are the system's to give, and
// file capabilities go the way of set-ID bits.
bool carried_over(std::string_view name) {
  if (name.starts_with("user.") || name == kAccessAcl) return true;
  return name.starts_with("trusted.") && ::geteuid() == 0;
}

// A list or a value of an attribute of the old file; -1 with
// errno on failure. The buffer grows when the attribute grew meanwhile.
template <typename Read>
ssize_t read_sized(std::vector<char>& buffer, Read read) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = read(nullptr, 0);
    if (size <= 0) return size;
    buffer.resize(static_cast<std::size_t>(size));
    const ssize_t got = read(buffer.data(), buffer.size());
    if (got >= 0 || errno != ERANGE) return got;
  }
  errno = ERANGE;
  return -1;
}

// Lists and reads the attributes of the old file: through its descriptor
// when it was opened for reading (no /proc needed), else through its
// descriptor's name in /proc, which works on a handle that neither reads nor
// writes. Without /proc such a handle gives no attributes: that is said.
struct AttributeSource {
  int fd;
  bool readable;
  std::string proc_path;

  ssize_t list(char* to, std::size_t size) const {
    return readable ? ::flistxattr(fd, to, size) : ::listxattr(proc_path.c_str(), to, size);
  }
  ssize_t get(const char* name, char* to, std::size_t size) const {
    return readable ? ::fgetxattr(fd, name, to, size) : ::getxattr(proc_path.c_str(), name, to, size);
  }
};

// Copies the carried-over attributes of the old file onto the temporary.
Problem copy_attributes(int temp_fd, const AttributeSource& old) {
  std::vector<char> names;
  const ssize_t listed = read_sized(names, [&](char* to, std::size_t size) { return old.list(to, size); });
  if (listed < 0) {
    if (errno == ENOTSUP) return Problem{};
    if (!old.readable && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
      return Problem{Failure::attributes_unreadable, 0, PathKind::regular};
    return system_problem(errno);
  }
  bool has_acl = false;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(listed);) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    if (!carried_over(name)) continue;
    const ssize_t size = read_sized(value, [&](char* to, std::size_t length) { return old.get(name, to, length); });
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return system_problem(errno);
    }
    if (::fsetxattr(temp_fd, name, value.data(), static_cast<std::size_t>(size), 0) != 0) return system_problem(errno);
    has_acl = has_acl || std::strcmp(name, kAccessAcl) == 0;
  }
  // A default ACL of the folder gave the temporary an ACL the old file had not.
  if (!has_acl && ::fremovexattr(temp_fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
    return system_problem(errno);
  return Problem{};
}

}  // namespace

Problem ownership_problem(const struct stat& st) noexcept {
  if (::geteuid() == 0) return Problem{};
  if (st.st_uid != ::geteuid()) return Problem{Failure::other_owner, 0, PathKind::regular};
  try {
    if (!in_group(st.st_gid)) return Problem{Failure::other_group, 0, PathKind::regular};
  } catch (...) {
    return system_problem(ENOMEM);
  }
  return Problem{};
}

Problem keep_replaced_attributes(int temp_fd, const ReplacedFile& old, const OutputTarget& target) noexcept {
  // The owner first: changing it clears set-ID bits, and the mode comes last
  // so that the ACL's mask is the old file's group bits.
  if (::fchown(temp_fd, target.owner, target.group) != 0) {
    // Where the file system has no owners of its own (FAT), every file shows
    // the same ones: the call may fail and the temporary still have them.
    const int error = errno;
    struct stat st {};
    if (::fstat(temp_fd, &st) != 0 || st.st_uid != target.owner || st.st_gid != target.group)
      return system_problem(error);
  }
  if (old.fd >= 0) {
    try {
      const AttributeSource source{old.fd, old.readable,
                                   old.readable ? std::string{} : "/proc/self/fd/" + std::to_string(old.fd)};
      if (const Problem problem = copy_attributes(temp_fd, source)) return problem;
    } catch (...) {
      return system_problem(ENOMEM);
    }
  }
  return set_permissions(temp_fd, static_cast<mode_t>(target.mode) & ~kSetIdBits);
}

Problem set_permissions(int fd, mode_t mode) noexcept {
  if (::fchmod(fd, mode) == 0 || errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP) return Problem{};
  return system_problem(errno);
}

}  // namespace host
