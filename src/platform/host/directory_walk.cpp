#include "platform/host/directory_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace host {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using OpenDir = std::unique_ptr<DIR, DirCloser>;

std::string joined(const std::string& folder, const char* name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The names in a folder open as `fd` (which the result takes over), sorted
// by bytes; an errno value when it cannot be read.
int read_names(int fd, std::vector<std::string>& names) {
  OpenDir dir(::fdopendir(fd));
  if (!dir) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  if (errno != 0) return errno;
  std::sort(names.begin(), names.end());
  return 0;
}

// `fd` is the folder `path` (taken over). Its entries go into `out`.
void walk_open_folder(int fd, const std::string& path, std::vector<WalkEntry>& out) {
  // The entries are looked at through a descriptor of their own, kept open
  // while the names are gone through, so a folder renamed meanwhile is
  // still the one walked.
  const int names_fd = ::dup(fd);
  std::vector<std::string> names;
  const int error = names_fd < 0 ? errno : read_names(names_fd, names);
  if (error != 0) {
    ::close(fd);
    out.push_back(WalkEntry{path, WalkKind::unreadable_folder, {}, error});
    return;
  }
  for (const std::string& name : names) {
    struct statx st {};
    FileIdentity identity;
    const std::string child = joined(path, name.c_str());
    if (!dos::stat_identity(fd, name.c_str(), AT_SYMLINK_NOFOLLOW, st, identity)) {
      if (errno == ENOENT) continue;  // gone since the folder was read
      out.push_back(WalkEntry{child, WalkKind::unreadable_folder, {}, errno});
      continue;
    }
    if (S_ISREG(st.stx_mode)) {
      out.push_back(WalkEntry{child, WalkKind::file, identity, 0, st.stx_size});
    } else if (S_ISLNK(st.stx_mode)) {
      out.push_back(WalkEntry{child, WalkKind::symbolic_link, identity, 0});
    } else if (S_ISDIR(st.stx_mode)) {
      const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0)
        out.push_back(WalkEntry{child, WalkKind::unreadable_folder, identity, errno});
      else
        walk_open_folder(sub, child, out);
    } else {
      out.push_back(WalkEntry{child, WalkKind::special, identity, 0});
    }
  }
  ::close(fd);
}

}  // namespace

std::vector<WalkEntry> walk_folder(const std::string& folder) {
  std::vector<WalkEntry> out;
  // The folder named by the user may be reached through a link; what is
  // below it is not followed.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    out.push_back(WalkEntry{folder, WalkKind::unreadable_folder, {}, errno});
    return out;
  }
  walk_open_folder(fd, folder, out);
  return out;
}

WalkEntry look_at(const std::string& path) {
  struct statx st {};
  FileIdentity identity;
  if (!dos::stat_identity(AT_FDCWD, path.c_str(), 0, st, identity))
    return WalkEntry{path, WalkKind::missing, {}, errno};
  if (S_ISREG(st.stx_mode)) return WalkEntry{path, WalkKind::file, identity, 0, st.stx_size};
  if (S_ISDIR(st.stx_mode)) return WalkEntry{path, WalkKind::folder, identity, 0};
  return WalkEntry{path, WalkKind::special, identity, 0};
}

}  // namespace host
