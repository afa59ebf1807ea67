// The sweep of temporaries that killed runs left: only a file that is
// certainly one of this program's temporaries and in nobody's use goes, and
// a run of many files reads each folder once and spares its sources.
#include "platform/host/stale_temporaries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::string fresh_name() {
  std::string name;
  EXPECT_TRUE(host::make_temporary_name(name));
  return name;
}

// The folder open as the temporary output opens it.
struct Folder {
  explicit Folder(const fs::path& path) : fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~Folder() { ::close(fd); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::vector<std::string> sweep() const {
    std::vector<std::string> removed;
    host::sweep_stale_temporaries(fd, removed);
    return removed;
  }
  int fd;
};

// A temporary as a killed run leaves it: its name, its marker, nothing else.
fs::path left_temporary(TempDir& dir, const std::string& name) {
  const fs::path path = dir.write(name, "part of an output");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  host::mark_temporary(fd);
  ::close(fd);
  return path;
}

TEST(StaleTemporaries, NamesCarryDigitsDerivedFromTheDrawnOnes) {
  const std::string name = fresh_name();
  EXPECT_EQ(name.size(), std::string(".clkbx-0123456789abcdef.tmp").size());
  EXPECT_TRUE(host::is_temporary_name(name.c_str()));
  EXPECT_NE(name, fresh_name());
  for (const char* other : {".clkbx-0123456789abcdef.tmp", ".clkbx-fedcba9876543210.tmp", ".clkbx-short.tmp",
                            ".clkbx-0000000000000000.tmp"})
    EXPECT_FALSE(host::is_temporary_name(other)) << other;
  std::string changed = name;
  changed[7] = changed[7] == '0' ? '1' : '0';
  EXPECT_FALSE(host::is_temporary_name(changed.c_str()));
}

TEST(StaleTemporaries, OnlyAMarkedUnusedLoneTemporaryOfThisUserGoes) {
  TempDir dir;
  const std::string stale = fresh_name();
  left_temporary(dir, stale);
  // What no sweep may take: the user's own file under a name of that shape;
  // one of our names without the marker where the file system keeps them;
  // one a process holds open, one under a flock, one under a record lock;
  // one with a second name; a folder.
  dir.write(".clkbx-0123456789abcdef.tmp", "the user's");
  const std::string unmarked = fresh_name();
  dir.write(unmarked, "not marked");
  const std::string open_elsewhere = fresh_name();
  const int writer = ::open(left_temporary(dir, open_elsewhere).c_str(), O_WRONLY | O_CLOEXEC);
  const std::string flocked = fresh_name();
  const int flock_holder = ::open(left_temporary(dir, flocked).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(flock_holder, LOCK_EX | LOCK_NB), 0);
  const std::string record_locked = fresh_name();
  const int record_holder = ::open(left_temporary(dir, record_locked).c_str(), O_RDWR | O_CLOEXEC);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(record_holder, F_OFD_SETLK, &lock), 0);
  const std::string linked = fresh_name();
  fs::create_hard_link(left_temporary(dir, linked), dir.path() / "second name");
  const std::string folder_name = fresh_name();
  fs::create_directory(dir.path() / folder_name);

  const bool keeps_attributes = ::getxattr(dir.path().c_str(), "user.none", nullptr, 0) >= 0 || errno != ENOTSUP;
  const Folder folder(dir.path());
  EXPECT_EQ(folder.sweep(), std::vector<std::string>{stale});
  EXPECT_FALSE(fs::exists(dir.path() / stale));
  for (const std::string& kept : {std::string(".clkbx-0123456789abcdef.tmp"), open_elsewhere, flocked, record_locked,
                                  linked, folder_name, std::string("second name")})
    EXPECT_TRUE(fs::exists(dir.path() / kept)) << kept;
  if (keeps_attributes) {
    EXPECT_TRUE(fs::exists(dir.path() / unmarked));
  }
  ::close(writer);
  ::close(flock_holder);
  ::close(record_holder);
}

TEST(StaleTemporaries, ARunOfManyFilesSweepsEachFolderOnceAndSparesItsSources) {
  TempDir one;
  TempDir two;
  const Folder first(one.path());
  const Folder second(two.path());
  const std::string stale = fresh_name();
  const std::string later = fresh_name();
  const std::string source = fresh_name();
  const auto source_identity = host::identity_of(left_temporary(two, source).c_str());
  ASSERT_TRUE(source_identity);
  {
    const host::SweepEachFolderOnce run({*source_identity});
    left_temporary(one, stale);
    EXPECT_EQ(first.sweep(), std::vector<std::string>{stale});
    left_temporary(one, later);
    EXPECT_TRUE(first.sweep().empty()) << "the folder was swept already in this run";
    left_temporary(two, stale);
    EXPECT_EQ(second.sweep(), std::vector<std::string>{stale}) << "another folder is swept, the source spared";
    EXPECT_TRUE(fs::exists(two.path() / source));
  }
  // The next run sweeps again.
  EXPECT_EQ(first.sweep(), std::vector<std::string>{later});
}

TEST(StaleTemporaries, MarkerComesOffBeforeTheTemporaryBecomesTheOutput) {
  TempDir dir;
  const fs::path path = left_temporary(dir, fresh_name());
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(host::unmark_temporary(fd));
  EXPECT_LT(::fgetxattr(fd, "user.clkbx.temporary", nullptr, 0), 0);
  EXPECT_TRUE(host::unmark_temporary(fd)) << "nothing to take off is no failure";
  ::close(fd);
}

}  // namespace
