// The sweep of temporaries that killed runs left: only unlocked ones of this
// user go, and a run of many files reads each folder once.
#include "platform/host/stale_temporaries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

constexpr const char* kStale = ".clkbx-0123456789abcdef.tmp";
constexpr const char* kLater = ".clkbx-fedcba9876543210.tmp";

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

TEST(StaleTemporaries, OnlyUnlockedTemporariesOfThisUserGo) {
  TempDir dir;
  dir.write(kStale, "part of an output");
  const auto live = dir.write(".clkbx-00000000000000aa.tmp", "being written");
  dir.write(".clkbx-short.tmp", "not our name");
  dir.write("report.txt", "a file of the user's");
  fs::create_directory(dir.path() / ".clkbx-00000000000000bb.tmp");
  // The run writing it holds its lock.
  const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  const Folder folder(dir.path());
  EXPECT_EQ(folder.sweep(), std::vector<std::string>{kStale});
  EXPECT_FALSE(fs::exists(dir.path() / kStale));
  for (const char* kept :
       {".clkbx-00000000000000aa.tmp", ".clkbx-short.tmp", "report.txt", ".clkbx-00000000000000bb.tmp"})
    EXPECT_TRUE(fs::exists(dir.path() / kept)) << kept;
  ::close(held);
}

TEST(StaleTemporaries, ARunOfManyFilesSweepsEachFolderOnce) {
  TempDir one;
  TempDir two;
  const Folder first(one.path());
  const Folder second(two.path());
  {
    const host::SweepEachFolderOnce run;
    one.write(kStale, "left by a kill");
    EXPECT_EQ(first.sweep(), std::vector<std::string>{kStale});
    one.write(kLater, "left by a kill meanwhile");
    EXPECT_TRUE(first.sweep().empty()) << "the folder was swept already in this run";
    two.write(kStale, "left by a kill");
    EXPECT_EQ(second.sweep(), std::vector<std::string>{kStale}) << "another folder is swept";
  }
  // The next run sweeps again.
  EXPECT_EQ(first.sweep(), std::vector<std::string>{kLater});
}

}  // namespace
