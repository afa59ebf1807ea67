/*
 * Creates a fresh /tmp directory with mkdtemp and derives its DOS path from the upper-cased name.
 * Every file helper maps a relative name onto the host path through host(). enter() saves the
 * first current directory, and the destructor restores it before giving folders back their
 * permissions and removing the tree, using error codes throughout so nothing throws. FileSizeLimit
 * lowers the soft file-size limit for its lifetime and then restores the saved one. read_all
 * drains a DOS handle in 64-byte reads.
 */
#include "support/dos_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <iterator>

#include "platform/dos/dos_files.h"

namespace testsupport {

DosScratchDir::DosScratchDir() {
  char pattern[] = "/tmp/CKXXXXXX";
  // On failure root_ stays empty, so ok() is false and the destructor removes nothing.
  if (::mkdtemp(pattern) == nullptr) return;
  root_ = pattern;
  // For example, /tmp/CKab12cd gives C:\TMP\CKAB12CD.
  dos_root_ = "C:\\TMP\\" + upper(root_.filename().string());
}

DosScratchDir::~DosScratchDir() {
  std::error_code ignored;
  // Restored first, so the process no longer sits inside the tree about to be removed.
  if (saved_cwd_) std::filesystem::current_path(*saved_cwd_, ignored);
  if (root_.empty()) return;
  // A test may have taken the bits away from the folder or a folder in it
  // (only root could remove it then); give them back to remove it all. Each
  // folder gets them as it is met, before the walk goes into it.
  namespace fs = std::filesystem;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // skip_permission_denied and the error-code overloads keep the walk from throwing inside a
  // destructor.
  for (fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ignored), end;
       it != end; it.increment(ignored)) {
    // Links are skipped, so a target outside the tree keeps its permissions.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

std::string DosScratchDir::upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void DosScratchDir::write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::create_directories(host(relative).parent_path());
  std::ofstream out(host(relative), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void DosScratchDir::write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  write(relative, std::string(bytes.begin(), bytes.end()));
}

std::string DosScratchDir::read(const std::string& relative) const {
  std::ifstream in(host(relative), std::ios::binary);
  // A file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> DosScratchDir::read_bytes(const std::string& relative) const {
  const std::string bytes = read(relative);
  return {bytes.begin(), bytes.end()};
}

bool DosScratchDir::exists(const std::string& relative) const {
  struct stat st {};
  return ::lstat(host(relative).c_str(), &st) == 0;
}

void DosScratchDir::make_dir(const std::string& relative) const { std::filesystem::create_directories(host(relative)); }

void DosScratchDir::set_date(const std::string& relative, int year, int month, int day) const {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // Noon with tm_isdst -1 lets mktime decide daylight saving, and a one-hour shift still lands on
  // the same date.
  local.tm_hour = 12;
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  // Sets both the access and the modification time.
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host(relative).c_str(), times, 0), 0) << relative;
}

void DosScratchDir::enter(const std::string& relative) {
  // Only the first enter() saves, so the destructor returns to the directory from before all of
  // them.
  if (!saved_cwd_) saved_cwd_ = std::filesystem::current_path();
  std::filesystem::current_path(host(relative));
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &saved_);
  rlimit lowered = saved_;
  // Only the soft limit drops; the hard limit stays, so the destructor can raise it back.
  lowered.rlim_cur = bytes;
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
}

FileSizeLimit::~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

}  // namespace testsupport

namespace dostest {

std::string read_all(int handle) {
  std::string text;
  char buffer[64];
  for (;;) {
    const int32_t n = dos::read_file(handle, buffer, sizeof buffer);
    // End of file (0) and an error (negative) both end the loop with the text read so far.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace dostest
