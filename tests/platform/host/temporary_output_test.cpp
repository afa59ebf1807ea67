// Where an output may go and how it gets there: the destination checked once
// on its resolved file, and the temporary that replaces it only whole.
#include "platform/host/temporary_output.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/host/output_target.h"
#include "platform/host/stale_temporaries.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host::Failure;
using testsupport::TempDir;

// Fixture with a fresh directory holding one file, "source", opened for reading so each check can
// compare a destination against it; the entry counts below include that file.
class OutputTest : public ::testing::Test {
 protected:
  OutputTest() { source = host::open_for_reading(dir.write("source", "plain").c_str()).file; }
  std::string at(const std::string& name) const { return (dir.path() / name).string(); }
  // The default expectation sets neither replace_any nor an agreed file, so a name that already
  // exists is refused as exists.
  host::TargetCheck check(const std::string& name, host::OutputExpectation expected = {}) const {
    return host::check_output_target(at(name).c_str(), source, expected);
  }
  // Entries of the directory, so a leftover temporary shows.
  std::size_t entries() const {
    // directory_iterator skips "." and "..", so the count starts at 1 for source.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
  }

  TempDir dir;
  dos::File source;
};

TEST_F(OutputTest, DestinationsThatAreRefused) {
  dir.write("taken", "old");
  dir.write("read-only", "old");
  fs::permissions(at("read-only"), fs::perms::owner_read);
  // A relative link target resolves against the link's own directory, so link-to-source reaches
  // the same file as source and is refused like it.
  fs::create_symlink("source", at("link-to-source"));
  fs::create_symlink("nothing", at("dangling"));
  fs::create_directory(at("folder"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  // replace_any lifts the exists refusal, so each case below fails only on the property it names.
  host::OutputExpectation force;
  force.replace_any = true;
  struct Case {
    const char* name;
    Failure failure;
  };
  for (const Case& c : {Case{"source", Failure::same_as_source}, Case{"link-to-source", Failure::same_as_source},
                        Case{"dangling", Failure::dangling_link}, Case{"folder", Failure::not_regular},
                        Case{"fifo", Failure::not_regular}, Case{"read-only", Failure::read_only}}) {
    EXPECT_EQ(check(c.name, force).problem.failure, c.failure) << c.name;
  }
  // Without --force a name that exists is refused; with a file agreed to,
  // only that file may be replaced.
  EXPECT_EQ(check("taken").problem.failure, Failure::exists);
  host::OutputExpectation agreed;
  // Agreeing to source's identity while the name holds a different file gives changed.
  agreed.agreed = host::identity_of(at("source").c_str());
  EXPECT_EQ(check("taken", agreed).problem.failure, Failure::changed);
  // With taken's own identity the check passes without replace_any.
  agreed.agreed = host::identity_of(at("taken").c_str());
  EXPECT_FALSE(check("taken", agreed).problem);
  // A free name passes with no expectation at all.
  EXPECT_FALSE(check("new").problem);
  // A name under a missing directory still yields its path; the missing directory only surfaces
  // later, as ENOENT from create.
  EXPECT_EQ(check("missing-dir/new").target.path, at("missing-dir/new"));
}

TEST_F(OutputTest, CommitReplacesTheLinkedFileWholeAndKeepsItsMode) {
  dir.write("target", "old contents");
  // An explicit mode, checked after the commit to show the replacement keeps the old file's mode.
  fs::permissions(at("target"), fs::perms(0640));
  fs::create_symlink("target", at("link"));
  host::OutputExpectation force;
  force.replace_any = true;
  // Checking through the link resolves it, so the target path is the linked file, as the canonical
  // paths confirm.
  const host::TargetCheck checked = check("link", force);
  ASSERT_FALSE(checked.problem);
  EXPECT_EQ(fs::canonical(checked.target.path), fs::canonical(at("target")));

  host::TemporaryOutput output;
  // create returns a Problem that tests false on success, like the problem of a check.
  ASSERT_FALSE(output.create(checked.target));
  // The entry counts in this test hold only for unnamed temporaries, so on other file systems it
  // stops here rather than on a count.
  ASSERT_TRUE(output.unnamed()) << "this file system makes unnamed files";
  ASSERT_EQ(output.file().write("new", 3), 3);
  // Until commit the old content stays whole at the target.
  EXPECT_EQ(dir.read("target"), "old contents") << "untouched until the commit";
  // Three entries are source, target and link, so the temporary has no name in the directory.
  EXPECT_EQ(entries(), 3u) << "nothing named while it is written";
  ASSERT_FALSE(output.commit());
  EXPECT_EQ(dir.read("target"), "new");
  // The link itself stays in place; commit wrote the file it points at.
  EXPECT_TRUE(fs::is_symlink(at("link")));
  EXPECT_EQ(fs::status(at("target")).permissions(), fs::perms(0640));
  // Still three entries, so commit neither added an entry nor left one behind.
  EXPECT_EQ(entries(), 3u);
}

TEST_F(OutputTest, NothingReplacesAFileSwappedInAfterTheCheckAndNoTemporaryStays) {
  dir.write("victim", "keep");
  struct Case {
    const char* name;
    bool existed;  // the name held a file when it was checked
    Failure failure;
  };
  for (const Case& c : {Case{"was-free", false, Failure::created}, Case{"was-a-file", true, Failure::changed}}) {
    SCOPED_TRACE(c.name);
    // existed decides whether the name is free or holds a file at check time, which gives created
    // or changed at commit.
    if (c.existed) dir.write(c.name, "checked");
    host::OutputExpectation force;
    force.replace_any = true;
    const host::TargetCheck checked = check(c.name, force);
    ASSERT_FALSE(checked.problem);
    host::TemporaryOutput output;
    ASSERT_FALSE(output.create(checked.target));
    ASSERT_EQ(output.file().write("new", 3), 3);
    // After create, the name is swapped for a link to victim, a change between the check and the
    // commit.
    fs::remove(at(c.name));
    fs::create_symlink("victim", at(c.name));
    // commit compares the name with what was checked: a name that was free but now exists gives
    // created, and a different file gives changed.
    EXPECT_EQ(output.commit().failure, c.failure);
    EXPECT_TRUE(fs::is_symlink(at(c.name)));
    // Three entries are source, victim and the swapped-in link; the refused temporary is gone.
    EXPECT_EQ(entries(), 3u) << "no temporary stays";
    // Removing the link lets the next case start with the name free or freshly written.
    fs::remove(at(c.name));
  }
  EXPECT_EQ(dir.read("victim"), "keep");
  // Only source and victim remain.
  EXPECT_EQ(entries(), 2u);
}

TEST_F(OutputTest, TemporaryGoesAwayWithTheObjectAndWithASignal) {
  // No replace_any is needed because "out" does not exist.
  const host::TargetCheck checked = check("out");
  {
    host::TemporaryOutput output;
    ASSERT_FALSE(output.create(checked.target));
    // One entry while the output is alive, since the temporary has no name.
    EXPECT_EQ(entries(), 1u);
  }
  EXPECT_EQ(entries(), 1u);
  // Destruction without a commit leaves no file at the destination.
  EXPECT_FALSE(fs::exists(at("out")));

  // Each signal must end the child by that same signal and leave no temporary behind.
  for (const int signal_number : {SIGTERM, SIGHUP, SIGUSR1, SIGPIPE}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      host::TemporaryOutput output;
      // Exit 2 marks a failed create and exit 3 a child that outlived the signal; either shows as
      // a normal exit, not a signal.
      if (output.create(checked.target)) ::_exit(2);
      ::raise(signal_number);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WTERMSIG equal to the raised signal shows the signal was passed on, not swallowed.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
    EXPECT_EQ(entries(), 1u) << "signal " << signal_number;
  }
}

// create under a missing directory reports a system failure carrying errno ENOENT.
TEST_F(OutputTest, NoTemporaryWhereTheDirectoryIsMissing) {
  host::TemporaryOutput output;
  const host::Problem problem = output.create(check("missing-dir/new").target);
  EXPECT_EQ(problem.failure, Failure::system);
  EXPECT_EQ(problem.error, ENOENT);
}

// Who may send an output through a link: the kernel's sticky-folder rule in
// every folder, and root only through its own links. Each case runs in a
// child that is the user named, so the test keeps its own identity.
TEST_F(OutputTest, ALinkIsFollowedOnlyWhenItsOwnerIsTrusted) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other owners and other users take root";
  // Mode 0755 lets users 4400 and 4401 traverse the test directory after they drop root.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const fs::path shared = dir.path() / "shared";  // root's, open to all, not sticky
  const fs::path theirs = dir.path() / "theirs";  // user 4401's, open to all
  fs::create_directories(shared);
  fs::create_directories(theirs);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chown(theirs.c_str(), 4401, 4401), 0);
  ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
  // The target belongs to user 4400, so every link below points at that user's file.
  const std::string target = dir.write("target-of-4400", "old");
  ASSERT_EQ(::chown(target.c_str(), 4400, 4400), 0);
  // Makes a link to target inside where; lchown changes the owner of the link itself, not of the
  // file it points at.
  auto link = [&](const fs::path& where, const char* name, uid_t owner) {
    const fs::path path = where / name;
    fs::create_symlink(target, path);
    EXPECT_EQ(::lchown(path.c_str(), owner, owner), 0);
    return path.string();
  };
  struct Case {
    std::string path;
    uid_t user;
    bool follow_link;
    Failure failure;
  };
  // Entries are built in order, and the last one reuses shared/user-own made by the fourth. Root
  // follows only its own link; user 4400 follows its own link and one owned by the folder's owner,
  // but refuses a third user's link in root's open folder. Without follow_link, a link gives
  // symbolic_link.
  const Case cases[] = {
      {link(shared, "root-own", 0), 0, true, Failure::none},
      {link(shared, "planted-for-root", 4400), 0, true, Failure::foreign_link},
      {link(theirs, "folder-owner-for-root", 4401), 0, true, Failure::foreign_link},
      {link(shared, "user-own", 4400), 4400, true, Failure::none},
      {link(theirs, "folder-owner", 4401), 4400, true, Failure::none},
      {link(shared, "third-user", 4401), 4400, true, Failure::foreign_link},
      {at("shared/user-own"), 4400, false, Failure::symbolic_link},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " as " + std::to_string(c.user));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group id is the same number as the user id.
      const gid_t group = c.user;
      // setgroups and setresgid must come before setresuid, because once root is given up the
      // groups can no longer be changed; exit 99 marks a failed switch.
      if (c.user != 0 && (::setgroups(1, &group) != 0 || ::setresgid(c.user, c.user, c.user) != 0 ||
                          ::setresuid(c.user, c.user, c.user) != 0))
        ::_exit(99);
      host::OutputExpectation force;
      force.replace_any = true;
      force.follow_link = c.follow_link;
      // No source file is passed, so only the link rules are tested.
      const host::TargetCheck checked = host::check_output_target(c.path.c_str(), dos::File{}, force);
      // Exit 98 marks a check that passed but resolved somewhere other than target.
      if (!checked.problem && checked.target.path != target) ::_exit(98);
      ::_exit(static_cast<int>(checked.problem.failure));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child's exit status carries the failure value, and WEXITSTATUS keeps only its low eight
    // bits, so the values compared must fit in them.
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.failure));
  }
}

// Where the file system makes unnamed files the program never names a
// temporary for longer than a rename: nothing there is swept, whatever its name.
TEST_F(OutputTest, NothingIsSweptWhereTheFileSystemMakesUnnamedFiles) {
  std::string name;
  // make_temporary_name fills name with a name of the program's temporary form; the file written
  // under it is then marked as a temporary too.
  ASSERT_TRUE(host::make_temporary_name(name));
  const int fd = ::open(dir.write(name, "looks like ours").c_str(), O_RDONLY | O_CLOEXEC);
  host::mark_temporary(fd);
  ::close(fd);
  host::TemporaryOutput output;
  // Where unnamed files are made, create sweeps nothing, so the look-alike file survives.
  ASSERT_FALSE(output.create(check("out").target));
  ASSERT_TRUE(output.unnamed());
  EXPECT_TRUE(output.swept().empty());
  EXPECT_TRUE(fs::exists(at(name)));
}

// Without /proc the replaced file's attributes are read through a descriptor
// opened for reading; a file the user may not read leaves only /proc, and
// then the cause is named and nothing is replaced. Run in a child with a
// mount namespace of its own where /proc is unmounted, as user 4400.
TEST_F(OutputTest, WithoutProcAFileThatCannotBeReadIsRefusedNamingWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "unmounting /proc and becoming another user take root";
  // Mode 0777 lets user 4400 create the temporary in the directory.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  // A 0600 file commits; a 0200 file, which user 4400 cannot read, is refused as
  // attributes_unreadable.
  struct Case {
    const char* name;
    mode_t mode;
    Failure failure;
  };
  for (const Case& c :
       {Case{"readable", 0600, Failure::none}, Case{"write-only", 0200, Failure::attributes_unreadable}}) {
    SCOPED_TRACE(c.name);
    const std::string target = dir.write(c.name, "old contents");
    ASSERT_EQ(::chown(target.c_str(), 4400, 4400), 0);
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const gid_t group = 4400;
      // unshare gives the child its own mount namespace, and making / recursively private keeps
      // the unmount from spreading outside it. MNT_DETACH removes /proc even while busy, and
      // /proc/self/fd must then be gone; any failure exits 97.
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::umount2("/proc", MNT_DETACH) != 0 || ::access("/proc/self/fd", F_OK) == 0)
        ::_exit(97);
      // The switch to user 4400 comes after the mount changes, which need root.
      if (::setgroups(1, &group) != 0 || ::setresgid(4400, 4400, 4400) != 0 || ::setresuid(4400, 4400, 4400) != 0)
        ::_exit(99);
      host::OutputExpectation force;
      force.replace_any = true;
      const host::TargetCheck checked = host::check_output_target(target.c_str(), dos::File{}, force);
      // Exit 98 marks a refused check and 96 a failed create or short write; otherwise the
      // commit's failure value is the exit status.
      if (checked.problem) ::_exit(98);
      host::TemporaryOutput output;
      if (output.create(checked.target) || output.file().write("new", 3) != 3) ::_exit(96);
      ::_exit(static_cast<int>(output.commit().failure));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(c.failure));
    // The mode is set back to 0600 before the content is read back.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    // The write-only file keeps its old content because nothing is replaced when commit refuses.
    EXPECT_EQ(dir.read(c.name), c.failure == Failure::none ? "new" : "old contents");
  }
  // Three entries are source and the two targets.
  EXPECT_EQ(entries(), 3u) << "no temporary stays";
}

}  // namespace
