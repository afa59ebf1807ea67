// Renaming files and telling whether two names reach one file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_files.h"
#include "support/dos_dir.h"

namespace {

using dostest::DosDir;

ino_t inode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

TEST_F(DosDir, RenameReplacesTheTargetInOneStep) {
  write("save.tmp", "new");
  write("config.cfg", "old");
  const ino_t saved = inode_of(host("save.tmp"));
  ASSERT_TRUE(dos::rename_file(dos("SAVE.TMP").c_str(), dos("CONFIG.CFG").c_str()));
  EXPECT_FALSE(std::filesystem::exists(host("save.tmp")));
  EXPECT_EQ(read("config.cfg"), "new");
  EXPECT_EQ(inode_of(host("config.cfg")), saved);  // moved, not copied
}

TEST_F(DosDir, RenameFindsTheTargetAsDosWouldOrGivesTheNameAsWritten) {
  make_dir("sub");
  write("sub/a.tmp", "a");
  write("sub/Settings File.cfg", "old");
  enter("sub");
  // A target found by its alias is replaced under its host name.
  ASSERT_TRUE(dos::rename_file("A.TMP", dos("SUB\\SEF18C~1.CFG").c_str()));
  EXPECT_EQ(read("sub/Settings File.cfg"), "a");
  EXPECT_FALSE(std::filesystem::exists(host("sub/SEF18C~1.CFG")));
  // One directory however it is spelt; a new name as written, "NAME." as NAME.
  ASSERT_TRUE(dos::rename_file(dos("SUB\\..\\SUB\\SEF18C~1.CFG").c_str(), "Fresh.Txt"));
  EXPECT_EQ(read("sub/Fresh.Txt"), "a");
  ASSERT_TRUE(dos::rename_file("FRESH.TXT", "REPORT."));
  EXPECT_EQ(read("sub/REPORT"), "a");
  // A name to itself, in any case, is left as it is.
  EXPECT_TRUE(dos::rename_file("REPORT", "report"));
  EXPECT_EQ(read("sub/REPORT"), "a");
}

TEST_F(DosDir, RenameReplacesALinkNotWhatItPointsTo) {
  write("new.cfg", "new");
  write("real.cfg", "real");
  ASSERT_EQ(::symlink("real.cfg", host("link.cfg").c_str()), 0);
  ASSERT_TRUE(dos::rename_file(dos("NEW.CFG").c_str(), dos("LINK.CFG").c_str()));
  EXPECT_FALSE(std::filesystem::is_symlink(host("link.cfg")));
  EXPECT_EQ(read("link.cfg"), "new");
  EXPECT_EQ(read("real.cfg"), "real");
}

TEST_F(DosDir, RenameRefusesOtherDirectoriesAndEntriesThatAreNoFiles) {
  write("a.tmp", "a");
  write("other.txt", "other");
  write("sub/b.txt", "b");
  ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::link(host("a.tmp").c_str(), host("hard.tmp").c_str()), 0);
  ASSERT_EQ(::symlink("a.tmp", host("soft.tmp").c_str()), 0);
  const struct {
    const char* from;
    const char* to;
  } cases[] = {
      {"A.TMP", "SUB\\A.TMP"},                     // another directory
      {"SUB\\B.TXT", "B.TXT"}, {"A.TMP", "SUB"},   // a directory as target
      {"A.TMP", "PIPE"},       {"SUB", "NEWDIR"},  // a directory as source
      {"PIPE", "NEW.TXT"},     {"MISSING.TXT", "NEW.TXT"}, {"A.TMP", ".HIDDEN"},
      {"A.TMP", "A*.TXT"},     {"A.TMP", "HARD.TMP"},  // host rename would keep both names
      {"SOFT.TMP", "A.TMP"},                           // would leave a link pointing at itself
  };
  for (const auto& c : cases)
    EXPECT_FALSE(dos::rename_file(dos(c.from).c_str(), dos(c.to).c_str())) << c.from << " -> " << c.to;
  EXPECT_FALSE(dos::rename_file(nullptr, dos("X").c_str()));
  EXPECT_FALSE(dos::rename_file(dos("A.TMP").c_str(), nullptr));
  EXPECT_EQ(read("a.tmp"), "a");
  EXPECT_EQ(read("hard.tmp"), "a");
  EXPECT_EQ(read("sub/b.txt"), "b");
  EXPECT_TRUE(std::filesystem::is_symlink(host("soft.tmp")));
}

TEST_F(DosDir, SameFileComparesDeviceAndInodeWhateverTheName) {
  write("data.txt", "same");
  write("twin.txt", "same");
  write("Long Data.text", "long");
  make_dir("dir");
  ASSERT_EQ(::link(host("data.txt").c_str(), host("hard.txt").c_str()), 0);
  ASSERT_EQ(::symlink("data.txt", host("soft.txt").c_str()), 0);
  enter();
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {dos("DATA.TXT"), dos("data.txt"), true},
      {dos("DATA.TXT"), "Data.Txt", true},  // relative to the current directory
      {dos("LO6918~1.TEX"), dos("Long Data.text"), true},
      {dos("DATA.TXT"), dos("HARD.TXT"), true},
      {dos("SOFT.TXT"), dos("DATA.TXT"), true},
      {dos("DATA.TXT"), dos("TWIN.TXT"), false},  // equal contents, two files
      {dos("DATA.TXT"), dos("MISSING.TXT"), false},
      {dos("MISSING.TXT"), dos("MISSING.TXT"), false},
      {dos("DIR"), dos("DIR"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::same_file(c.a.c_str(), c.b.c_str()), c.same) << c.a << " / " << c.b;
  EXPECT_FALSE(dos::same_file(nullptr, dos("DATA.TXT").c_str()));
}

}  // namespace
