/*
 * Opens host paths as regular files and hands their descriptors to the DOS file table, turning
 * every refusal into a Problem that problem_text puts into words. open_for_reading and
 * open_for_update share open_regular, which opens without blocking, checks the kind and the write
 * bit on the opened descriptor, and only then adopts it. read_first_line reads a key line in fixed
 * chunks and wipes them. path_kind, is_same_file and remove_file work on names alone.
 */
#include "platform/host/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/retry_on_eintr.h"

namespace host {

Problem system_problem(int error) noexcept { return Problem{Failure::system, error, PathKind::missing}; }

PathKind path_kind_of(mode_t mode) noexcept {
  if (S_ISREG(mode)) return PathKind::regular;
  if (S_ISDIR(mode)) return PathKind::directory;
  if (S_ISFIFO(mode)) return PathKind::fifo;
  if (S_ISCHR(mode)) return PathKind::character_device;
  if (S_ISBLK(mode)) return PathKind::block_device;
  if (S_ISSOCK(mode)) return PathKind::socket;
  return PathKind::other;
}

namespace {

int open_retrying(const char* path, int flags, mode_t mode = 0666) {
  // O_NOCTTY keeps a terminal named as a path from becoming the controlling terminal; the mode
  // counts only when the flags hold O_CREAT.
  const int fd = dos::retry_on_eintr([&] { return ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode); });
  return fd;
}

void set_blocking(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
}

// Hands an opened descriptor of a regular file to the DOS file table.
Opened adopt(int fd) {
  Opened opened;
  opened.file = dos::File(dos::adopt_host_descriptor(fd));
  // A descriptor the table cannot take is reported as too many open files.
  if (!opened.file) opened.problem = system_problem(EMFILE);
  return opened;
}

// Opens with O_NONBLOCK, so a fifo never holds the open up, and keeps the
// descriptor only when it is a regular file (and writable by its owner when
// `owner_writable`).
Opened open_regular(const char* path, int flags, bool owner_writable) {
  // Opening a fifo then returns at once instead of waiting for a writer, and the kind check below
  // closes it.
  const int fd = open_retrying(path, flags | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    // O_NOFOLLOW reports a link as ELOOP; say what it is.
    if (error == ELOOP && (flags & O_NOFOLLOW) != 0 && ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
      return Opened{{}, Problem{Failure::symbolic_link, 0, PathKind::other}};
    // A file its owner may not write is read-only to everyone: say so to the
    // user the host turned away too, not only to root, whose open succeeds
    // and is refused below.
    if (owner_writable && (error == EACCES || error == EPERM) && ::lstat(path, &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_mode & S_IWUSR) == 0)
      return Opened{{}, Problem{Failure::read_only, 0, PathKind::regular}};
    // ENXIO (a socket, or a device with nothing behind it) and EISDIR (a folder opened for
    // writing) are reported by what the path is. path_kind follows links, so a link to a folder is
    // called a folder.
    if (error == ENXIO || error == EISDIR) {
      const PathKind kind = path_kind(path);
      if (kind != PathKind::regular && kind != PathKind::missing)
        return Opened{{}, Problem{Failure::not_regular, 0, kind}};
    }
    return Opened{{}, system_problem(error)};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return Opened{{}, system_problem(error)};
  }
  // The kind and the write bit are judged on the opened descriptor, so the file checked is the
  // file kept even if the name is swapped meanwhile.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Opened{{}, Problem{Failure::not_regular, 0, path_kind_of(st.st_mode)}};
  }
  if (owner_writable && (st.st_mode & S_IWUSR) == 0) {
    ::close(fd);
    return Opened{{}, Problem{Failure::read_only, 0, PathKind::regular}};
  }
  // The O_NONBLOCK needed for the open is dropped before the engines read and write through the
  // handle.
  set_blocking(fd);
  return adopt(fd);
}

bool same_identity(int fd, const struct stat& other) {
  struct stat st {};
  // Same device and same inode; a failed fstat or a handle with no descriptor counts as a
  // different file.
  return fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

const char* kind_text(PathKind kind) {
  switch (kind) {
    case PathKind::missing: return "No such file or directory";
    case PathKind::regular: return "Is a regular file";
    case PathKind::directory: return "Is a directory";
    case PathKind::fifo: return "Is a fifo, not a regular file";
    case PathKind::character_device: return "Is a character device, not a regular file";
    case PathKind::block_device: return "Is a block device, not a regular file";
    case PathKind::socket: return "Is a socket, not a regular file";
    case PathKind::other: break;
  }
  return "Is not a regular file";
}

}  // namespace

PathKind path_kind(const char* path) noexcept {
  struct stat st {};
  // stat follows links, so a dangling link reads as missing, and so does a null path.
  if (path == nullptr || ::stat(path, &st) != 0) return PathKind::missing;
  return path_kind_of(st.st_mode);
}

std::string error_text(int error) { return std::strerror(error); }

std::string problem_text(const Problem& problem) {
  switch (problem.failure) {
    case Failure::none: return "";
    case Failure::system: return error_text(problem.error);
    case Failure::not_regular: return kind_text(problem.kind);
    case Failure::read_only: return "Is read-only";
    case Failure::exists: return "File exists (--force replaces it)";
    case Failure::same_as_source: return "Is the file being read";
    case Failure::symbolic_link: return "Is a symbolic link, which is not followed";
    case Failure::foreign_link: return "Is a symbolic link of another user, which is not followed";
    case Failure::dangling_link: return "Is a symbolic link to a file that does not exist";
    case Failure::changed: return "Was replaced by another file meanwhile";
    case Failure::created: return "Was created by another program meanwhile";
    case Failure::other_owner: return "Belongs to another user, who would lose it to you if it were replaced";
    case Failure::other_group: return "Belongs to a group you are not in, which a replacement could not keep";
    case Failure::attributes_unreadable:
      return "Its extended attributes cannot be read: you may not read it, and /proc is not mounted";
  }
  return "";
}

Opened open_for_reading(const char* path) noexcept {
  try {
    return open_regular(path, O_RDONLY, false);
  } catch (...) {
    return Opened{{}, system_problem(ENOMEM)};
  }
}

Opened open_for_update(const char* path) noexcept {
  try {
    return open_regular(path, O_RDWR | O_NOFOLLOW, true);
  } catch (...) {
    return Opened{{}, system_problem(ENOMEM)};
  }
}

bool is_same_file(const dos::File& file, const char* path) noexcept {
  struct stat st {};
  // A path that cannot be statted is never the same file.
  if (path == nullptr || ::stat(path, &st) != 0) return false;
  return same_identity(dos::host_descriptor(file.handle()), st);
}

bool remove_file(const char* path, int& error) noexcept {
  // unlink removes only the name; a file that is still open keeps its data until it is closed.
  if (::unlink(path) == 0) return true;
  error = errno;
  return false;
}

FirstLine read_first_line(const char* path, std::size_t limit) noexcept {
  FirstLine line;
  try {
    // A fifo or a pipe (a shell's <(...)) is read as it comes; only a
    // directory or a device is turned away.
    const int fd = open_retrying(path, O_RDONLY);
    if (fd < 0) {
      line.problem = system_problem(errno);
      return line;
    }
    struct stat st {};
    // A failed fstat leaves st zeroed, and its mode then reports PathKind::other.
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
      line.problem = Problem{Failure::not_regular, 0, path_kind_of(st.st_mode)};
      ::close(fd);
      return line;
    }
    // Example: with limit 4, "abcd\n" keeps "abcd" with too_long clear, while "abcde\n" keeps
    // "abcd" and sets too_long on the "e". A line is cut only when a byte beyond the limit
    // actually arrives.
    const std::size_t keep = std::min(limit, kSecretLineMax);
    char chunk[256];
    bool ended = false;
    while (!ended && !line.too_long) {
      const ssize_t n = dos::retry_on_eintr([&] { return ::read(fd, chunk, sizeof chunk); });
      if (n < 0) {
        line.problem = system_problem(errno);
        break;
      }
      if (n == 0) break;
      for (ssize_t i = 0; i < n && !ended && !line.too_long; ++i) {
        // Bytes after the first newline in a chunk are dropped, and nothing more is read.
        if (chunk[i] == '\n')
          ended = true;
        else if (line.text.size() < keep)
          line.text.push_back(chunk[i]);
        else
          line.too_long = true;
      }
    }
    // The stack chunk may hold key bytes, so it is wiped before the function returns.
    secure_clear(chunk, sizeof chunk);
    ::close(fd);
    // Only a line read whole loses its carriage return: "abc\r\n" gives "abc".
    if (!line.too_long && line.text.back() == '\r') line.text.pop_back();
  } catch (...) {
    // An allocation failure while the line grows is reported as ENOMEM.
    line.problem = system_problem(ENOMEM);
  }
  return line;
}

}  // namespace host
