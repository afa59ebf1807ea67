// The folder walk: names in byte order, subfolders entered in place, links
// and special files reported as what they are, never followed.
#include "platform/host/directory_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host::WalkKind;

TEST(DirectoryWalk, WalksInNameOrderWithoutFollowingAnything) {
  testsupport::TempDir dir;
  const fs::path root = dir.path() / "tree";
  fs::create_directories(root / "b" / "deep");
  dir.write("tree/B", "upper case sorts first");
  dir.write("tree/a", "1");
  dir.write("tree/b/deep/z", "2");
  dir.write("tree/b/y", "3");
  dir.write("tree/c", "4");
  fs::create_directory_symlink(root / "b", root / "link-to-folder");  // would walk b again if followed
  fs::create_symlink(root / "a", root / "link-to-file");
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);

  std::vector<std::pair<std::string, WalkKind>> found;
  host::FolderTree tree;
  for (const host::WalkEntry& entry : host::walk_folder(root.string(), tree))
    found.emplace_back(fs::path(entry.path).lexically_relative(root).string(), entry.kind);
  const std::vector<std::pair<std::string, WalkKind>> expected{
      {"B", WalkKind::file},
      {"a", WalkKind::file},
      {"b/deep/z", WalkKind::file},
      {"b/y", WalkKind::file},
      {"c", WalkKind::file},
      {"link-to-file", WalkKind::symbolic_link},
      {"link-to-folder", WalkKind::symbolic_link},
      {"pipe", WalkKind::special},
  };
  EXPECT_EQ(found, expected);
}

TEST(DirectoryWalk, WhatCannotBeWalkedIsReportedAndOperandsAreLookedAt) {
  testsupport::TempDir dir;
  dir.write("folder/inside", "x");
  dir.write("file", "y");
  // A root that is no folder cannot be walked (root may open any folder).
  host::FolderTree tree;
  const auto entries = host::walk_folder((dir.path() / "file").string(), tree);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, WalkKind::unreadable_folder);
  EXPECT_NE(entries[0].error, 0);
  EXPECT_EQ(host::look_at((dir.path() / "folder").string()).kind, WalkKind::folder);
  EXPECT_EQ(host::look_at((dir.path() / "file").string()).size, 1u);
  EXPECT_EQ(host::look_at((dir.path() / "none").string()).kind, WalkKind::missing);
}

// Removes a chain of folders `name`/ab/ab/... too deep for a path, a level
// at a time: each level's child is moved up in its place.
void remove_chain(const fs::path& top, const char* name) {
  const int top_fd = ::open(top.c_str(), O_PATH | O_DIRECTORY);
  for (;;) {
    const int level = ::openat(top_fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW);
    if (level < 0) break;
    const bool deeper = ::renameat(level, "ab", top_fd, "next") == 0;
    ::unlinkat(level, "file", 0);
    ::unlinkat(level, "bottom", 0);
    ::close(level);
    ::unlinkat(top_fd, name, AT_REMOVEDIR);
    if (!deeper || ::renameat(top_fd, "next", top_fd, name) != 0) break;
  }
  ::close(top_fd);
}

// A tree deeper than PATH_MAX, walked under a low open-file limit: every
// level is reached by its name alone, with a few descriptors held at a time.
TEST(DirectoryWalk, AnyDepthWithFewDescriptors) {
  testsupport::TempDir dir;
  constexpr int kLevels = 2200;  // "ab/" a level: 6600 bytes of path
  int fd = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < kLevels; ++level) {
    ASSERT_EQ(::mkdirat(fd, "ab", 0700), 0);
    if (level % 500 == 0) ::close(::openat(fd, "file", O_CREAT | O_WRONLY, 0600));
    const int next = ::openat(fd, "ab", O_PATH | O_DIRECTORY);
    ::close(fd);
    fd = next;
    ASSERT_GE(fd, 0);
  }
  ::close(::openat(fd, "bottom", O_CREAT | O_WRONLY, 0600));
  ::close(fd);

  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  struct rlimit low = before;
  low.rlim_cur = 32;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  host::FolderTree tree;
  const auto entries = host::walk_folder(dir.path().string(), tree);
  ::setrlimit(RLIMIT_NOFILE, &before);

  ASSERT_EQ(entries.size(), 6u);
  for (const host::WalkEntry& entry : entries) EXPECT_EQ(entry.kind, WalkKind::file) << entry.error;
  const host::WalkEntry& bottom = entries.front();  // "ab" sorts before "file" at every level
  EXPECT_EQ(bottom.name, "bottom");
  EXPECT_GT(bottom.path.size(), static_cast<std::size_t>(PATH_MAX));
  EXPECT_EQ(tree.path_of(bottom.folder) + "/bottom", bottom.path);

  // The deepest folder reached again from the top by names alone, and a
  // folder swapped meanwhile refused rather than followed.
  host::FolderCursor cursor(tree, false);
  const int deepest = cursor.reach(bottom.folder);
  ASSERT_GE(deepest, 0);
  EXPECT_EQ(::faccessat(deepest, "bottom", F_OK, 0), 0);
  EXPECT_GE(cursor.reach(entries.back().folder), 0);
  fs::rename(dir.path() / "ab", dir.path() / "moved");
  fs::create_directory(dir.path() / "ab");
  EXPECT_LT(cursor.reach(entries[1].folder), 0);
  EXPECT_EQ(errno, ESTALE);
  remove_chain(dir.path(), "moved");
}

// A folder to write into that another user made, or a link, is not used.
TEST(FolderCursor, MakesMissingFoldersAndRefusesPlantedOnes) {
  testsupport::TempDir dir;
  host::FolderTree tree;
  const std::size_t top = tree.add(host::kNoFolder, (dir.path() / "out").string());
  const std::size_t made = tree.add(tree.add(top, "a"), "b");
  const std::size_t planted = tree.add(top, "planted");
  const std::size_t linked = tree.add(top, "linked");
  fs::create_directories(dir.path() / "elsewhere");
  {
    host::FolderCursor cursor(tree, true);
    EXPECT_GE(cursor.reach(made), 0);
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "out" / "a" / "b"));
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "out" / "linked");
  fs::create_directory(dir.path() / "out" / "planted");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir.path() / "out" / "planted").c_str(), 4321, 4321), 0);
  }
  host::FolderCursor cursor(tree, true);
  EXPECT_LT(cursor.reach(linked), 0);
  if (::geteuid() == 0) {
    EXPECT_LT(cursor.reach(planted), 0);
    EXPECT_EQ(errno, EPERM);
  }
  EXPECT_GE(cursor.reach(made), 0);
}

}  // namespace
