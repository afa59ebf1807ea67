// Operations on DOS names rather than open handles: renaming a file in its
// directory and telling whether two names reach the same file.
#include <stdio.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"

namespace dos {
namespace {

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string_view base_name(const std::string& host_path) {
  return std::string_view(host_path).substr(host_path.rfind('/') + 1);
}

// What a rename may replace: a regular file, or a link as the entry it is.
bool replaceable(const std::string& host_path) {
  struct stat st {};
  return ::lstat(host_path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

bool rename_host(const char* from, const char* to) {
  const auto source = existing_host_path(from);
  struct stat source_st {};
  if (!source || ::stat(source->c_str(), &source_st) != 0 || !S_ISREG(source_st.st_mode)) return false;

  const auto source_target = locate(from, false);
  const auto target = locate(to, false);
  if (!source_target || !target || target->name.empty()) return false;
  // Compared as directories, not as texts: ".." and linked directories give
  // other spellings of one directory.
  struct stat from_dir {
  }, to_dir{};
  if (::stat(source_target->host_dir.c_str(), &from_dir) != 0 || ::stat(target->host_dir.c_str(), &to_dir) != 0 ||
      !same_inode(from_dir, to_dir))
    return false;

  std::string destination;
  if (auto existing = find_entry(target->host_dir, target->name)) {
    // The same entry (one directory, as checked): nothing to do.
    if (base_name(*existing) == base_name(*source)) return true;
    if (!replaceable(*existing)) return false;
    // rename(2) between two links of one file succeeds and leaves both.
    struct stat existing_st {};
    if (::lstat(existing->c_str(), &existing_st) == 0 && same_inode(existing_st, source_st)) return false;
    destination = std::move(*existing);
  } else {
    const auto name = new_host_name(target->name);
    if (!name) return false;
    destination = host_join(target->host_dir, *name);
  }
  return ::rename(source->c_str(), destination.c_str()) == 0;
}

// The device and inode of the regular file a DOS name reaches.
std::optional<struct stat> regular_file(const char* dos_path) {
  const auto host_path = existing_host_path(dos_path);
  struct stat st {};
  if (!host_path || ::stat(host_path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st;
}

}  // namespace

bool rename_file(const char* from, const char* to) noexcept {
  try {
    return rename_host(from, to);
  } catch (...) {
    return false;
  }
}

bool same_file(const char* a, const char* b) noexcept {
  try {
    const auto first = regular_file(a);
    const auto second = regular_file(b);
    return first && second && same_inode(*first, *second);
  } catch (...) {
    return false;
  }
}

}  // namespace dos
