// Opens meant for files that hold secrets: created with an explicit mode,
// narrowed to the owner, and never reached through a symbolic link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_files.h"
#include "support/dos_dir.h"

namespace {

using dostest::DosDir;

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets the process's umask for one test and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

// Entries of every kind a secret must not be written through.
class DosPrivateDir : public DosDir {
 protected:
  void SetUp() override {
    DosDir::SetUp();
    write("target.cfg", "target");
    write("readonly.cfg", "kept");
    ASSERT_EQ(::chmod(host("readonly.cfg").c_str(), 0444), 0);
    make_dir("dir");
    ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("target.cfg", host("link.cfg").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere.cfg", host("dangle.cfg").c_str()), 0);
  }
};

TEST_F(DosDir, CreateFileModeGivesANewFileTheModeAskedLessTheUmask) {
  struct Case {
    const char* name;
    mode_t umask, mode, expected;
  };
  const Case cases[] = {
      {"A.CFG", 022, 0600, 0600},
      {"B.CFG", 0, 0640, 0640},
      {"C.CFG", 077, 0644, 0600},  // the umask can only take bits away
  };
  for (const Case& c : cases) {
    const Umask mask(c.umask);
    dos::File file = dos::File::create_mode(dos(c.name).c_str(), c.mode);
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file.write("s", 1), 1);
    EXPECT_EQ(mode_of(host(c.name)), c.expected) << c.name;
  }
}

TEST_F(DosDir, CreateFileModeTruncatesAFileFoundAndRestrictToOwnerNarrowsIt) {
  write("Old Settings.cfg", "old secret");
  ASSERT_EQ(::chmod(host("Old Settings.cfg").c_str(), 0754), 0);
  dos::File file = dos::File::create_mode(dos("OLBFF5~1.CFG").c_str(), 0600);
  ASSERT_TRUE(file);
  EXPECT_EQ(file.length(), 0);
  EXPECT_EQ(mode_of(host("Old Settings.cfg")), 0754u);  // a file found keeps its mode ...
  EXPECT_TRUE(file.restrict_to_owner());
  EXPECT_EQ(mode_of(host("Old Settings.cfg")), 0700u);  // ... until narrowed to its owner
  EXPECT_FALSE(dos::File().restrict_to_owner());
}

TEST_F(DosPrivateDir, CreateFileModeRefusesLinksAndOtherEntries) {
  for (const char* name : {"LINK.CFG", "DANGLE.CFG", "DIR", "PIPE", "READONLY.CFG", ".SECRET", "NOSUCH\\NEW.CFG"}) {
    EXPECT_FALSE(dos::File::create_mode(dos(name).c_str(), 0600)) << name;
  }
  EXPECT_EQ(read("target.cfg"), "target");  // not truncated through the link
  EXPECT_FALSE(std::filesystem::exists(host("nowhere.cfg")));
  EXPECT_EQ(read("readonly.cfg"), "kept");
}

TEST_F(DosPrivateDir, OpenUpdateKeepsTheContentsOfARegularFile) {
  dos::File file = dos::File::open_update_nofollow(dos("Target.Cfg").c_str());
  ASSERT_TRUE(file);
  char first[3] = {};
  EXPECT_EQ(file.read(first, 3), 3);
  EXPECT_EQ(std::string(first, 3), "tar");
  EXPECT_EQ(file.seek(0, 0), 0);
  EXPECT_EQ(file.write("T", 1), 1);
  EXPECT_TRUE(file.close());
  EXPECT_EQ(read("target.cfg"), "Target");
}

TEST_F(DosPrivateDir, OpenUpdateRefusesLinksDirectoriesFifosDevicesAndReadOnlyFiles) {
  // Root could write readonly.cfg as far as the host goes; the missing owner
  // write bit refuses it all the same.
  const std::string paths[] = {dos("LINK.CFG"),     dos("DANGLE.CFG"),  dos("DIR"),     dos("PIPE"),
                               dos("READONLY.CFG"), dos("MISSING.CFG"), "C:\\DEV\\NULL"};
  for (const auto& path : paths) EXPECT_FALSE(dos::File::open_update_nofollow(path.c_str())) << path;
  EXPECT_FALSE(dos::File::open_update_nofollow(nullptr));
  EXPECT_EQ(read("readonly.cfg"), "kept");
}

}  // namespace
