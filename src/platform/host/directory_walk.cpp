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

std::string joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The names in the folder held as `fd` (an O_PATH descriptor, kept), sorted
// by bytes; an errno value when it cannot be read.
int read_names(int fd, std::vector<std::string>& names) {
  const int list_fd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return errno;
  OpenDir dir(::fdopendir(list_fd));
  if (!dir) {
    const int error = errno;
    ::close(list_fd);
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

// One folder being gone through: what was found in it, and how far.
struct Level {
  std::size_t node;
  std::string path;
  std::vector<WalkEntry> found;
  std::size_t next = 0;
};

// Reads the folder `node` of the tree into a new level, or reports it.
bool open_level(FolderCursor& cursor, std::size_t node, const std::string& path, const FileIdentity& identity,
                std::vector<Level>& levels, std::vector<WalkEntry>& out) {
  const int fd = cursor.reach(node);
  std::vector<std::string> names;
  const int error = fd < 0 ? errno : read_names(fd, names);
  if (error != 0) {
    out.push_back(WalkEntry{path, WalkKind::unreadable_folder, identity, error});
    return false;
  }
  // Every entry is looked at now, through the folder's own descriptor, so a
  // folder renamed meanwhile is still the one walked.
  Level level{node, path, {}, 0};
  for (const std::string& name : names) {
    struct statx st {};
    FileIdentity found;
    const std::string child = joined(path, name);
    if (!dos::stat_identity(fd, name.c_str(), AT_SYMLINK_NOFOLLOW, st, found)) {
      if (errno == ENOENT) continue;  // gone since the folder was read
      level.found.push_back(WalkEntry{child, WalkKind::unreadable_folder, {}, errno});
      continue;
    }
    WalkKind kind = WalkKind::special;
    if (S_ISREG(st.stx_mode))
      kind = WalkKind::file;
    else if (S_ISLNK(st.stx_mode))
      kind = WalkKind::symbolic_link;
    else if (S_ISDIR(st.stx_mode))
      kind = WalkKind::folder;
    level.found.push_back(WalkEntry{child, kind, found, 0, kind == WalkKind::file ? st.stx_size : 0, node, name});
  }
  levels.push_back(std::move(level));
  return true;
}

}  // namespace

std::vector<WalkEntry> walk_folder(const std::string& folder, FolderTree& tree,
                                   const std::optional<FileIdentity>& passed_over) {
  std::vector<WalkEntry> out;
  FolderCursor cursor(tree, false);
  std::vector<Level> levels;
  // The folder named by the user may be reached through a link; what is
  // below it is not followed.
  open_level(cursor, tree.add(kNoFolder, folder), folder, {}, levels, out);
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.found.size()) {
      levels.pop_back();
      continue;
    }
    WalkEntry& entry = level.found[level.next++];
    if (entry.kind != WalkKind::folder) {
      out.push_back(std::move(entry));
      continue;
    }
    if (passed_over && same_folder(entry.identity, *passed_over)) continue;
    const std::size_t node = tree.add(level.node, entry.name, entry.identity);
    const std::string path = std::move(entry.path);
    const FileIdentity identity = entry.identity;
    open_level(cursor, node, path, identity, levels, out);  // `level` may move
  }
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
