/*
 * Keeps folders as nodes of a name under a parent in a vector that only grows, so an index stays
 * valid for the whole run. A FolderCursor moves one O_PATH descriptor between the nodes. It climbs
 * by ".." and descends by name, and checks each folder against the identity recorded when it was
 * first reached. InFolder moves the working folder into a reached descriptor for one scope.
 */
#include "platform/host/folder_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/retry_on_eintr.h"

namespace host {
namespace {

// Lets kWorkingFolder be passed straight to the *at calls.
static_assert(kWorkingFolder == AT_FDCWD);

// O_PATH needs no read permission on the folder; O_DIRECTORY makes the open fail on anything that
// is not one.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

int open_folder(int dir_fd, const char* name, bool follow) {
  return dos::retry_on_eintr([&] { return ::openat(dir_fd, name, kFolderFlags | (follow ? 0 : O_NOFOLLOW)); });
}

}  // namespace

std::size_t FolderTree::add(std::size_t parent, std::string name, std::optional<dos::FileIdentity> identity) {
  nodes.push_back(FolderNode{parent, std::move(name), identity});
  return nodes.size() - 1;
}

std::string FolderTree::path_of(std::size_t node) const {
  std::vector<const std::string*> names;
  for (std::size_t at = node; at != kNoFolder; at = nodes[at].parent) names.push_back(&nodes[at].name);
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    // Example: "/", then "usr", then "lib" gives "/usr/lib", because no slash is added after a
    // name that already ends in one.
    if (!path.empty() && path.back() != '/') path += '/';
    path += **name;
  }
  return path;
}

bool same_folder(const dos::FileIdentity& a, const dos::FileIdentity& b) noexcept {
  if (!dos::same_inode(a, b)) return false;
  // Without a birth time on either side, the inode alone decides.
  if (!a.born || !b.born) return true;
  return a.stamp_seconds == b.stamp_seconds && a.stamp_nanoseconds == b.stamp_nanoseconds;
}

FolderCursor::FolderCursor(FolderTree& tree, bool make_missing) noexcept : tree_(tree), make_missing_(make_missing) {
  start_fd_ = ::open(".", kFolderFlags);
}

FolderCursor::~FolderCursor() {
  if (fd_ >= 0) ::close(fd_);
  if (start_fd_ >= 0) ::close(start_fd_);
}

std::size_t FolderCursor::depth(std::size_t node) const noexcept {
  std::size_t levels = 0;
  for (; node != kNoFolder; node = tree_.nodes[node].parent) ++levels;
  return levels;
}

// From the folder held to its parent, by "..": only while that is still
// the folder it was seen in.
bool FolderCursor::step_up() noexcept {
  const std::size_t parent = tree_.nodes[at_].parent;
  int up = -1;
  // Above a top folder is the starting folder, reached through start_fd_, so the cursor then holds
  // no descriptor and at_ becomes kNoFolder.
  if (parent != kNoFolder) {
    up = open_folder(fd_, "..", false);
    if (up < 0) return false;
    const auto identity = dos::identity_of_descriptor(up);
    if (!identity || !tree_.nodes[parent].identity || !same_folder(*identity, *tree_.nodes[parent].identity)) {
      ::close(up);
      errno = ESTALE;
      return false;
    }
  }
  ::close(fd_);
  fd_ = up;
  at_ = parent;
  return true;
}

// From the folder held (or the starting folder) into `node`, its child.
bool FolderCursor::step_down(std::size_t node) noexcept {
  FolderNode& folder = tree_.nodes[node];
  const bool top = folder.parent == kNoFolder;
  // The user named a top folder: a link there is followed. Below it, never.
  const int from = top ? start_fd_ : fd_;
  int down = open_folder(from, folder.name.c_str(), top);
  if (down < 0 && errno == ENOENT && make_missing_) {
    // EEXIST means someone made it meanwhile; it is reopened and then checked like any folder that
    // was found.
    if (::mkdirat(from, folder.name.c_str(), 0777) != 0 && errno != EEXIST) return false;
    down = open_folder(from, folder.name.c_str(), top);
  }
  if (down < 0) return false;
  struct statx st {};
  dos::FileIdentity identity;
  if (!dos::stat_identity(down, "", AT_EMPTY_PATH, st, identity)) {
    const int error = errno;
    ::close(down);
    errno = error;
    return false;
  }
  if (folder.identity && !same_folder(identity, *folder.identity)) {
    ::close(down);
    errno = ESTALE;
    return false;
  }
  if (make_missing_) {
    if (top) {
      // Only reaching a top folder sets the owner that the folders below it may also have.
      top_owner_ = st.stx_uid;
    } else if (st.stx_uid != ::geteuid() && (!top_owner_ || st.stx_uid != *top_owner_)) {
      ::close(down);
      errno = EPERM;
      return false;
    }
  }
  // The first visit records the identity that every later visit must match.
  folder.identity = identity;
  if (fd_ >= 0) ::close(fd_);
  fd_ = down;
  at_ = node;
  return true;
}

int FolderCursor::reach(std::size_t node) noexcept {
  if (start_fd_ < 0) return -1;  // errno from the open of "."
  if (node == at_ && fd_ >= 0) return fd_;
  try {
    // Up to the nearest folder that holds both, then down the names to `node`.
    std::vector<std::size_t> down;
    // Example: held at depth 3 (0, 1, 3) with target 5 at depth 4 (0, 1, 4, 5): 5 is queued, one
    // step up to 1 queues 4, then the cursor steps down to 4 and to 5.
    std::size_t target = node;
    std::size_t target_depth = depth(target);
    std::size_t held_depth = depth(at_);
    while (target_depth > held_depth) {
      down.push_back(target);
      target = tree_.nodes[target].parent;
      --target_depth;
    }
    while (held_depth > target_depth) {
      if (!step_up()) return -1;
      --held_depth;
    }
    while (at_ != target) {
      if (!step_up()) return -1;
      down.push_back(target);
      target = tree_.nodes[target].parent;
    }
    // A step that fails changes nothing, so the cursor stays at the last folder it reached, with
    // that folder's descriptor in fd_.
    for (auto next = down.rbegin(); next != down.rend(); ++next)
      if (!step_down(*next)) return -1;
  } catch (...) {
    errno = ENOMEM;
    return -1;
  }
  return fd_;
}

namespace {
// Shared by every InFolder and never cleared once it is set.
bool home_lost = false;
}  // namespace

InFolder::InFolder(int fd, int home) noexcept : home_(home) {
  if (fd == AT_FDCWD) return;
  moved_ = ::fchdir(fd) == 0;
  entered_ = moved_;
}

InFolder::~InFolder() {
  if (moved_ && ::fchdir(home_) != 0) home_lost = true;
}

bool InFolder::at_home() noexcept { return !home_lost; }

bool name_taken(int dir_fd, const char* name) noexcept {
  struct stat st {};
  // The name is not followed, so a link counts as taken even when it reaches nothing.
  return ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace host
