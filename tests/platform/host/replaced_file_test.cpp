// What a replaced file keeps (owner, group, ACL, attributes, mode less the
// set-ID bits) and which files a replacement by another user is refused.
#include "platform/host/replaced_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/host/output_target.h"
#include "platform/host/temporary_output.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host::Failure;
using testsupport::TempDir;

// What `getfacl` shows of a file, its name line left out.
std::string acl_of(const fs::path& path) {
  // The path goes in single quotes for the shell, and -n prints numeric IDs such as 4323. Because
  // of 2>&1, any error text becomes part of the result, so a failed listing will not match a good
  // one.
  const std::string command = "getfacl -n --omit-header '" + path.string() + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string text;
  char buffer[256];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  if (pipe != nullptr) ::pclose(pipe);
  return text;
}

// Runs the output check with replace_any set. Both tests reach the check through this helper.
host::TargetCheck check_forced(const fs::path& path, const dos::File& source) {
  host::OutputExpectation force;
  force.replace_any = true;
  return host::check_output_target(path.c_str(), source, force);
}

TEST(ReplacedFileTest, KeepsOwnerGroupAclAndAttributesAndDropsSetIdBits) {
  // Giving the target to users 4321 and 4322 needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner takes root";
  if (std::system("command -v setfacl >/dev/null && command -v getfacl >/dev/null") != 0)
    GTEST_SKIP() << "setfacl and getfacl are not installed (package acl)";
  TempDir dir;
  const fs::path target = dir.write("target", "old contents");
  const dos::File source = host::open_for_reading(dir.write("source", "plain").c_str()).file;
  ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
  // 06640 is setuid and setgid on top of rw-r-----.
  ASSERT_EQ(::chmod(target.c_str(), 06640), 0);
  // A named user's entry widens the mask past the owning group's r--.
  ASSERT_EQ(std::system(("setfacl -m u:4323:rw- '" + target.string() + "'").c_str()), 0);
  // The value is stored as four bytes with no NUL at the end.
  ASSERT_EQ(::setxattr(target.c_str(), "user.note", "kept", 4, 0), 0);
  const std::string acl_before = acl_of(target);
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);

  // Checks the target, then creates a temporary, writes it and commits it. Each step gives back a
  // problem value that is false on success.
  const host::TargetCheck checked = check_forced(target, source);
  ASSERT_FALSE(checked.problem);
  host::TemporaryOutput output;
  ASSERT_FALSE(output.create(checked.target));
  ASSERT_EQ(output.file().write("new", 3), 3);
  ASSERT_FALSE(output.commit());

  EXPECT_EQ(dir.read("target"), "new");
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file, put in place by the rename";
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_gid, 4322u);
  // The ACL mask rw- shows in the group bits, so before.st_mode & 07777 reads 06660, and 06660 &
  // 01777 gives the expected 0660.
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 01777) << "set-ID bits cleared, the rest (the mask) kept";
  EXPECT_EQ(acl_of(target), acl_before);
  // The buffer starts zeroed, so the four bytes read are NUL-terminated for EXPECT_STREQ.
  char note[8] = {};
  EXPECT_EQ(::getxattr(target.c_str(), "user.note", note, sizeof note), 4);
  EXPECT_STREQ(note, "kept");
}

// Run in a child that is another user (4400, group 4400 only), so the
// test's own process keeps its identity.
TEST(ReplacedFileTest, AnotherUsersFileOrGroupIsRefusedBeforeAnythingIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming another user takes root";
  TempDir dir;
  // Makes the folder usable by the child once it runs as user 4400.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const fs::path source_path = dir.write("source", "plain");
  ASSERT_EQ(::chmod(source_path.c_str(), 0644), 0);
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    Failure failure;
  };
  // The root-owned file has the child's group, the second file has the child as owner but group
  // 4401, and the third is fully the child's.
  for (const Case& c :
       {Case{"others", 0, 4400, Failure::other_owner}, Case{"other-group", 4400, 4401, Failure::other_group},
        Case{"own", 4400, 4400, Failure::none}}) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir.write(c.name, "old contents");
    ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
    // With 0666, the permission bits alone refuse nobody, so any refusal has to come from the
    // owner or the group.
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const gid_t group = 4400;
      // Groups and the GID are changed before the UID, because once the UID is dropped, the
      // process may no longer change them. Exit code 99 marks a failed switch.
      if (::setgroups(1, &group) != 0 || ::setresgid(4400, 4400, 4400) != 0 || ::setresuid(4400, 4400, 4400) != 0)
        ::_exit(99);
      const dos::File source = host::open_for_reading(source_path.c_str()).file;
      ::_exit(static_cast<int>(check_forced(target, source).problem.failure));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child reported its Failure value through its exit status.
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.failure));
    // The check alone never touches the target's contents.
    EXPECT_EQ(dir.read(c.name), "old contents");
  }
}

}  // namespace
