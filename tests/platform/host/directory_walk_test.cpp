// The folder walk: names in byte order, subfolders entered in place, links
// and special files reported as what they are, never followed.
#include "platform/host/directory_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
  for (const host::WalkEntry& entry : host::walk_folder(root.string()))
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
  const auto entries = host::walk_folder((dir.path() / "file").string());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, WalkKind::unreadable_folder);
  EXPECT_NE(entries[0].error, 0);
  EXPECT_EQ(host::look_at((dir.path() / "folder").string()).kind, WalkKind::folder);
  EXPECT_EQ(host::look_at((dir.path() / "file").string()).size, 1u);
  EXPECT_EQ(host::look_at((dir.path() / "none").string()).kind, WalkKind::missing);
}

}  // namespace
