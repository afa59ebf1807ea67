/*
 * Finds the program's shipped files in the executable's directory, then in ../share/clkbx/ beside
 * it. Both paths are read once from /proc/self/exe, and find_program_file yields an index that
 * open_program_file opens by.
 */
#include "platform/host/program_files.h"

#include <unistd.h>

#include <array>
#include <string>

#include "platform/dos/dos_files.h"

namespace host {
namespace {

// The directories looked in, in order; empty texts when the executable
// cannot be found. The executable does not move while it runs, so they are
// looked up once.
const std::array<std::string, 2>& program_directories() {
  static const std::array<std::string, 2> directories = [] {
    std::array<std::string, 2> found;
    std::string host(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", host.data(), host.size());
    // A failed read, or a path that fills the buffer and may be cut short, leaves both directories
    // empty.
    if (length <= 0 || static_cast<std::size_t>(length) >= host.size()) return found;
    host.resize(static_cast<std::size_t>(length));
    const std::size_t slash = host.rfind('/');
    if (slash == std::string::npos) return found;
    // Keeps the trailing slash so names append directly: /usr/bin/x gives /usr/bin/.
    host.resize(slash + 1);
    found[0] = host;
    found[1] = host + "../share/clkbx/";
    return found;
  }();
  return directories;
}

}  // namespace

int open_program_file(int directory, const char* name) noexcept {
  const auto& directories = program_directories();
  if (name == nullptr || *name == '\0' || directory < 0 || directory >= static_cast<int>(directories.size())) return -1;
  const std::string& host_directory = directories[static_cast<std::size_t>(directory)];
  if (host_directory.empty()) return -1;
  // Building the path may throw; noexcept requires turning that into -1.
  try {
    return dos::open_host_file((host_directory + name).c_str());
  } catch (...) {
    return -1;
  }
}

int find_program_file(const char* name) noexcept {
  for (int directory = 0; directory < static_cast<int>(program_directories().size()); ++directory) {
    const int handle = open_program_file(directory, name);
    if (handle < 0) continue;
    // Only opening is tested; the caller reopens by the returned index.
    dos::close_file(handle);
    return directory;
  }
  return -1;
}

}  // namespace host
