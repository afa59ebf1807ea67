// DOS file services by path: opening, creating and deleting the files a DOS
// name reaches in a folder, and the current folder as a DOS path.
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos/dos_handle_table.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/retry_on_eintr.h"

namespace dos {
namespace {

bool is_regular_file(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int create_host(const char* dos_path) {
  const auto target = locate(dos_path, false);
  if (!target || target->name.empty()) return -1;
  std::string host_path;
  if (auto existing = find_entry(target->host_dir, target->name)) {
    // Truncate only a regular file; a dangling link would create its target
    // somewhere outside the directory named.
    if (!is_regular_file(*existing)) return -1;
    host_path = std::move(*existing);
  } else {
    const auto name = new_host_name(target->name);
    if (!name) return -1;
    host_path = host_join(target->host_dir, *name);
  }
  return open_host(host_path, O_RDWR | O_CREAT | O_TRUNC);
}

// create_file_mode: never through a link.  O_EXCL for a new name and
// O_NOFOLLOW for a found one also stop a link put in place after the lookup.
int create_host_nofollow(const char* dos_path, mode_t mode) {
  const auto target = locate(dos_path, false);
  if (!target || target->name.empty()) return -1;
  if (const auto existing = find_entry(target->host_dir, target->name)) {
    struct stat st {};
    // A read-only file is not truncated, not even by root.
    if (::lstat(existing->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return -1;
    return open_host(*existing, O_RDWR | O_TRUNC | O_NOFOLLOW);
  }
  const auto name = new_host_name(target->name);
  if (!name) return -1;
  return open_host(host_join(target->host_dir, *name), O_RDWR | O_CREAT | O_EXCL, mode);
}

}  // namespace

int open_file(const char* dos_path, Access access) noexcept {
  try {
    const auto host_path = existing_host_path(dos_path);
    if (!host_path) return -1;
    const int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
    return open_host(*host_path, flags);
  } catch (...) {
    return -1;
  }
}

int create_file(const char* dos_path) noexcept {
  try {
    return create_host(dos_path);
  } catch (...) {
    return -1;
  }
}

bool delete_file(const char* dos_path) noexcept {
  try {
    const auto host_path = existing_host_path(dos_path);
    if (!host_path || !is_regular_file(*host_path)) return false;
    return ::unlink(host_path->c_str()) == 0;
  } catch (...) {
    return false;
  }
}

bool file_exists(const char* dos_path) noexcept {
  const int handle = open_file(dos_path, Access::read);
  if (handle < 0) return false;
  close_file(handle);
  return true;
}

int create_file_mode(const char* dos_path, unsigned host_mode) noexcept {
  try {
    return create_host_nofollow(dos_path, static_cast<mode_t>(host_mode & 07777));
  } catch (...) {
    return -1;
  }
}

int create_new_file(const char* dos_path, unsigned host_mode) noexcept {
  try {
    const auto target = locate(dos_path, false);
    if (!target || target->name.empty()) return -1;
    if (find_entry(target->host_dir, target->name)) return failed_with(EEXIST, -1);  // taken under another case
    const auto name = new_host_name(target->name);
    if (!name) return -1;
    return open_host(host_join(target->host_dir, *name), O_RDWR | O_CREAT | O_EXCL,
                     static_cast<mode_t>(host_mode & 07777));
  } catch (...) {
    return -1;
  }
}

int open_update_nofollow(const char* dos_path) noexcept {
  try {
    const auto host_path = existing_host_path(dos_path);
    if (!host_path) return -1;
    // O_NOFOLLOW turns a link away (ELOOP); open_host keeps only regular files.
    const int handle = open_host(*host_path, O_RDWR | O_NOFOLLOW);
    if (handle < 0) return -1;
    // Root may write a file without write bits; DOS would not, so neither do we.
    struct stat st {};
    if (::fstat(host_descriptor(handle), &st) != 0 || (st.st_mode & S_IWUSR) == 0) {
      close_file(handle);
      return -1;
    }
    return handle;
  } catch (...) {
    return -1;
  }
}

bool current_directory(char* out, size_t cap) noexcept {
  if (out == nullptr || cap == 0) return false;
  out[0] = '\0';
  try {
    const auto cwd = host_current_directory();
    if (!cwd) return false;
    const std::string text = dos_path_of(*cwd);
    if (text.size() >= cap) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
  } catch (...) {
    out[0] = '\0';
    return false;
  }
}

bool random_bits(uint64_t& bits) noexcept {
  const ssize_t got = retry_on_eintr([&] { return ::getrandom(&bits, sizeof bits, 0); });
  return got == static_cast<ssize_t>(sizeof bits);
}

}  // namespace dos
