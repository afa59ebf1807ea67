#include "platform/host/stream_files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos/retry_on_eintr.h"
#include "platform/host/standard_streams.h"

namespace host {
namespace {

int open_retrying(const char* path, int flags) {
  const int fd = dos::retry_on_eintr([&] { return ::open(path, flags | O_CLOEXEC | O_NOCTTY); });
  return fd;
}

// A descriptor of its own for a standard stream, so closing the handle
// leaves the stream itself open. One that was closed when the program
// started is not there to use: its /dev/null stands in only to keep the
// number taken.
int duplicate(int fd) {
  if (standard_stream_was_closed(fd)) {
    errno = EBADF;
    return -1;
  }
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

Opened adopt(int fd) {
  Opened opened;
  opened.file = dos::File(dos::adopt_host_descriptor(fd));
  if (!opened.file) opened.problem = system_problem(EMFILE);
  return opened;
}

Opened refuse(int fd, const Problem& problem) {
  ::close(fd);
  return Opened{{}, problem};
}

// The fifo `fd` has open without waiting, opened again by its descriptor so
// that the open waits for a writer like any reader's; the same fifo, even if
// its name was changed meanwhile.
int reopen_waiting(int fd) {
  char name[40];
  std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
  return open_retrying(name, O_RDONLY);
}

Opened open_named_source(const char* path) {
  // Without waiting first: a fifo must not hold up the check of what it is.
  const int fd = open_retrying(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    const PathKind kind = path_kind(path);
    if (error == ENXIO && kind != PathKind::missing) return Opened{{}, Problem{Failure::not_regular, 0, kind}};
    return Opened{{}, system_problem(error)};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(fd, system_problem(errno));
  if (S_ISFIFO(st.st_mode)) {
    const int waiting = reopen_waiting(fd);
    const int error = errno;
    ::close(fd);
    if (waiting < 0) return Opened{{}, system_problem(error)};
    return adopt(waiting);
  }
  if (!S_ISREG(st.st_mode)) return refuse(fd, Problem{Failure::not_regular, 0, path_kind_of(st.st_mode)});
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return adopt(fd);
}

bool is_stream_mode(mode_t mode) { return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode); }

bool stat_descriptor(const dos::File& file, struct stat& st) {
  const int fd = dos::host_descriptor(file.handle());
  return fd >= 0 && ::fstat(fd, &st) == 0;
}

// The descriptor number when `folder/name` is an entry of this process's
// own descriptor folder (/proc/<pid>/fd, however reached: /proc/self/fd,
// /dev/fd).
std::optional<int> entry_of_own_descriptors(const std::string& folder, const std::string& name) {
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr), &std::free);
  if (!resolved || std::string(resolved.get()) != "/proc/" + std::to_string(::getpid()) + "/fd") return std::nullopt;
  return std::stoi(name);
}

// The descriptor a name means when it, or a link it leads through, is an
// entry of the process's own descriptor folder: /dev/stdout, /dev/fd/N,
// /proc/self/fd/N. Such a name is the descriptor itself (for 1, standard
// output); the file a descriptor happens to reach under another name is
// not. The descriptor entry itself is never followed.
std::optional<int> descriptor_named(const char* path) {
  std::string current(path);
  for (int hops = 0; hops < 40; ++hops) {
    const std::size_t slash = current.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : current.substr(0, slash);
    const std::string name = slash == std::string::npos ? current : current.substr(slash + 1);
    if (const auto fd = entry_of_own_descriptors(folder, name)) return fd;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target - 1);
    if (length <= 0) return std::nullopt;  // no link: the name is what it reaches
    const std::string link(target, static_cast<std::size_t>(length));
    current = link.front() == '/' ? link : folder + "/" + link;
  }
  return std::nullopt;
}

bool stat_operand(const char* path, int standard_fd, struct stat& st) {
  if (is_standard_stream_name(path)) return ::fstat(standard_fd, &st) == 0;
  return path != nullptr && ::stat(path, &st) == 0;
}

// The file systems trusted with writes past a file's end in any order.
constexpr std::array<uint64_t, 6> kOutOfOrderFileSystems = {
    EXT4_SUPER_MAGIC,  // ext2 and ext3 too
    XFS_SUPER_MAGIC,  BTRFS_SUPER_MAGIC, TMPFS_MAGIC, F2FS_SUPER_MAGIC,
    0xca451a4e,  // bcachefs
};

bool takes_writes_out_of_order(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<uint64_t>(fs.f_type);
  return std::find(kOutOfOrderFileSystems.begin(), kOutOfOrderFileSystems.end(), type) != kOutOfOrderFileSystems.end();
}

}  // namespace

bool is_descriptor_name(const char* path) noexcept {
  try {
    return path != nullptr && descriptor_named(path).has_value();
  } catch (...) {
    return false;
  }
}

bool same_pipe(const char* source, const char* destination) noexcept {
  struct stat from {};
  struct stat to {};
  return stat_operand(source, STDIN_FILENO, from) && stat_operand(destination, STDOUT_FILENO, to) &&
         S_ISFIFO(from.st_mode) && S_ISFIFO(to.st_mode) && from.st_dev == to.st_dev && from.st_ino == to.st_ino;
}

bool is_standard_stream_name(const char* path) noexcept { return path != nullptr && std::strcmp(path, "-") == 0; }

Opened open_source(const char* path) noexcept {
  try {
    if (path == nullptr) return Opened{{}, system_problem(ENOENT)};
    if (is_standard_stream_name(path)) {
      const int fd = duplicate(STDIN_FILENO);
      if (fd < 0) return Opened{{}, system_problem(errno)};
      return adopt(fd);
    }
    return open_named_source(path);
  } catch (...) {
    return Opened{{}, system_problem(ENOMEM)};
  }
}

bool is_stream_destination(const char* path) noexcept {
  if (is_standard_stream_name(path) || is_descriptor_name(path)) return true;
  struct stat st {};
  return path != nullptr && ::stat(path, &st) == 0 && is_stream_mode(st.st_mode);
}

Opened open_stream_destination(const char* path) noexcept {
  try {
    if (path == nullptr) return Opened{{}, system_problem(ENOENT)};
    const std::optional<int> named = is_standard_stream_name(path) ? STDOUT_FILENO : descriptor_named(path);
    if (named) {
      const int fd = duplicate(*named);
      if (fd < 0) return Opened{{}, system_problem(errno)};
      return adopt(fd);
    }
    // No O_CREAT and no O_TRUNC: nothing is made or emptied by this open.
    const int fd = open_retrying(path, O_WRONLY);
    if (fd < 0) return Opened{{}, system_problem(errno)};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refuse(fd, system_problem(errno));
    if (!is_stream_mode(st.st_mode)) return refuse(fd, Problem{Failure::changed, 0, path_kind_of(st.st_mode)});
    return adopt(fd);
  } catch (...) {
    return Opened{{}, system_problem(ENOMEM)};
  }
}

bool is_regular_file(const dos::File& file) noexcept {
  struct stat st {};
  return stat_descriptor(file, st) && S_ISREG(st.st_mode);
}

bool writes_in_place(const dos::File& file) noexcept {
  const int fd = dos::host_descriptor(file.handle());
  const int status = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
  return status >= 0 && (status & O_APPEND) == 0 && is_regular_file(file) && takes_writes_out_of_order(fd);
}

bool is_terminal_file(const dos::File& file) noexcept {
  const int fd = dos::host_descriptor(file.handle());
  return fd >= 0 && ::isatty(fd) == 1;
}

bool is_standard_input(const dos::File& file) noexcept {
  struct stat st {};
  struct stat input {};
  return stat_descriptor(file, st) && ::fstat(STDIN_FILENO, &input) == 0 && st.st_dev == input.st_dev &&
         st.st_ino == input.st_ino;
}

bool path_reaches_file(const char* path, const dos::File& file) noexcept {
  struct stat st {};
  struct stat named {};
  return path != nullptr && stat_descriptor(file, st) && ::stat(path, &named) == 0 && st.st_dev == named.st_dev &&
         st.st_ino == named.st_ino;
}

IgnoreBrokenPipe::IgnoreBrokenPipe() noexcept {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  saved_ = ::sigaction(SIGPIPE, &ignore, &previous_) == 0;
}

IgnoreBrokenPipe::~IgnoreBrokenPipe() {
  if (saved_) ::sigaction(SIGPIPE, &previous_, nullptr);
}

void end_by_broken_pipe() noexcept {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(SIGPIPE, &plain, nullptr);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  ::sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
  ::raise(SIGPIPE);
}

}  // namespace host
