#pragma once
// The folders of a run over whole trees, kept as names below their parents
// rather than as paths, and reached one level at a time from a single open
// descriptor. However deep a tree goes, a folder is reached with a name of
// one level at a time (no path grows past PATH_MAX) and with no more than two
// descriptors held (no open-file limit is met). Every folder is known by its
// identity once reached: going back up by "..", or down again by its name,
// reaches it only while it is still that folder, so a folder moved or swapped
// for a link meanwhile is refused, never followed.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_host.h"

namespace host {

inline constexpr std::size_t kNoFolder = SIZE_MAX;
// The working folder, where a descriptor of a folder is asked for (AT_FDCWD).
inline constexpr int kWorkingFolder = -100;

struct FolderNode {
  std::size_t parent = kNoFolder;             // kNoFolder: a top folder
  std::string name;                           // its name in its parent; a top folder's path as the user gave it
  std::optional<dos::FileIdentity> identity;  // known once it was seen
};

struct FolderTree {
  std::vector<FolderNode> nodes;

  std::size_t add(std::size_t parent, std::string name, std::optional<dos::FileIdentity> identity = std::nullopt);
  // The folder's path as messages show it: its top's path and the names below.
  std::string path_of(std::size_t node) const;
};

// The same folder: the same inode and, where both have one, the same birth.
// (A folder's change time moves with every name made in it.)
bool same_folder(const dos::FileIdentity& a, const dos::FileIdentity& b) noexcept;

class FolderCursor {
 public:
  // `make_missing`: a folder not there is made (0777 less the umask), and
  // one found there is used only when it belongs to this user or to the
  // owner of its top folder (which the user named), so that a folder planted
  // by another user in a shared place is never written into. A missing top
  // folder is made too, its parent must exist.
  FolderCursor(FolderTree& tree, bool make_missing) noexcept;
  ~FolderCursor();
  FolderCursor(const FolderCursor&) = delete;
  FolderCursor& operator=(const FolderCursor&) = delete;

  // An O_PATH descriptor of `node`, which the cursor keeps until the next
  // call; -1 with errno set when it cannot be reached (ESTALE: a folder on
  // the way is no longer the one seen before; EPERM: a folder to write
  // into belongs to another user).
  int reach(std::size_t node) noexcept;
  // The working folder when the cursor was made (O_PATH), or -1.
  int start() const noexcept { return start_fd_; }

 private:
  bool step_up() noexcept;
  bool step_down(std::size_t node) noexcept;
  std::size_t depth(std::size_t node) const noexcept;

  FolderTree& tree_;
  bool make_missing_;
  int start_fd_ = -1;  // the working folder when the cursor was made: where top folders are looked for
  int fd_ = -1;
  std::size_t at_ = kNoFolder;
  std::optional<uid_t> top_owner_;
};

// True when anything (a file, a link, a folder) has the name `name` in the
// folder open as `dir_fd` (kWorkingFolder: the working folder), or when that
// cannot be told.
bool name_taken(int dir_fd, const char* name) noexcept;

// Works inside the folder open as `fd` for one scope, so that a name of one
// level reaches a file however deep it lies, and comes back to the folder
// open as `home` as the scope ends. kWorkingFolder stays where it is.
class InFolder {
 public:
  InFolder(int fd, int home) noexcept;
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  // False (errno set) when the folder could not be entered.
  bool entered() const noexcept { return entered_; }
  // False once coming back has failed: no name relative to the working
  // folder may be used after that.
  static bool at_home() noexcept;

 private:
  int home_;
  bool moved_ = false;
  bool entered_ = true;
};

}  // namespace host
