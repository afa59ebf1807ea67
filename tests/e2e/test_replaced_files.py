"""What replacing an output keeps and leaves, in both faces: a replaced file
keeps its owner, group, ACL and attributes (set-ID bits go); another user's
file is refused before anything is transformed; nothing named is written
while the output is, so SIGKILL leaves nothing; where the file system makes
no unnamed files (FAT), the named temporary is locked for its life and a
later run removes one a kill left, and no file of another name; a temporary that cannot be removed is
named; other hard names of a replaced file are told."""

import fcntl
import glob
import os
import pwd
import shutil
import re
import signal
import subprocess
import tempfile
import time
import unittest

from tmux_driver import (E2ETestCase, HELP_FILES, MENU_TITLES, PRESS_ANY_KEY, ScratchDirTestCase, main,
                         shim_env, shim_path, writes_unnamed_output)

OTHER_USER = "clkbx-e2e-owner"
STALE = ".clkbx-0123456789abcdef.tmp"  # not a name the program makes
LIVE = ".clkbx-fedcba9876543210.tmp"


def temporaries(directory):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(directory, ".clkbx-*.tmp")))


def wait_until(predicate, what, timeout=30):
    deadline = time.time() + timeout
    while not predicate():
        if time.time() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def needs_root_and_acl_tools():
    if os.geteuid() != 0:
        raise unittest.SkipTest("giving files to other owners takes root; these tests run as root")
    for tool in ("setfacl", "getfacl", "setfattr", "getfattr"):
        if subprocess.run(["sh", "-c", "command -v " + tool], capture_output=True).returncode != 0:
            raise unittest.SkipTest("%s is not installed (packages acl and attr)" % tool)


def runuser():
    """runuser -u OTHER_USER --, by its full path (the terminal's PATH has no sbin)."""
    path = shutil.which("runuser", path="/usr/sbin:/sbin:/usr/bin:/bin")
    if path is None:
        raise unittest.SkipTest("runuser is not installed")
    return [path, "-u", OTHER_USER, "--"]


def program_for_other_user(test, program):
    """The program as the other user can run it: itself where that user reaches
    it, else a copy with its help files in a folder of the test's own (a clone
    under /root is closed to other users)."""
    program = os.path.abspath(program)
    if subprocess.run(runuser() + ["test", "-x", program], capture_output=True).returncode == 0:
        return program
    folder = tempfile.mkdtemp(prefix="clkbx-shared-")
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    os.chmod(folder, 0o755)
    for name in (os.path.basename(program),) + HELP_FILES:
        if os.path.exists(os.path.join(os.path.dirname(program), name)):
            shutil.copy2(os.path.join(os.path.dirname(program), name), folder)
    return os.path.join(folder, os.path.basename(program))


def other_user():
    """A second user of the machine, made once."""
    if os.geteuid() != 0:
        raise unittest.SkipTest("making and becoming another user takes root; these tests run as root")
    for _ in range(20):  # useradd waits for no lock another test holds on /etc/passwd
        try:
            return pwd.getpwnam(OTHER_USER)
        except KeyError:
            subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", OTHER_USER],
                           capture_output=True)
            time.sleep(0.1)
    raise unittest.SkipTest("cannot add the user " + OTHER_USER)


def dress(path):
    """Another owner and group, set-ID bits, a named user's ACL entry (which widens the mask
    past the owning group's r--) and a user attribute."""
    os.chown(path, 4321, 4322)
    os.chmod(path, 0o6640)
    subprocess.run(["setfacl", "-m", "u:4323:rw-", path], check=True)
    subprocess.run(["setfattr", "-n", "user.note", "-v", "kept", path], check=True)


def attributes(path):
    st = os.stat(path)
    acl = subprocess.run(["getfacl", "-n", "--omit-header", path], capture_output=True, text=True).stdout
    xattrs = subprocess.run(["getfattr", "-d", "--absolute-names", path], capture_output=True, text=True).stdout
    return {"owner": (st.st_uid, st.st_gid), "mode": oct(st.st_mode & 0o7777), "acl": acl,
            "xattrs": xattrs.splitlines()[1:]}


def kept_less_set_id(before):
    after = dict(before)
    after["mode"] = oct(int(before["mode"], 8) & ~0o6000)
    return after


class ReplacedByTheCommandLine(ScratchDirTestCase):
    prefix = "clkbx-replace-"

    def setUp(self):
        super().setUp()
        self.write("key.txt", b"secret\n")
        os.chmod(self.path("key.txt"), 0o644)
        self.write("plain", b"new plaintext " * 1000)

    def env(self, preload=None):
        env = dict(os.environ)
        if preload:
            env.update(shim_env(preload))
        return env

    def command(self, *args):
        return [os.path.abspath(E2ETestCase.program)] + list(args)

    def run_cli(self, *args, preload=None):
        result = subprocess.run(self.command(*args), cwd=self.dir, capture_output=True, timeout=120,
                                env=self.env(preload), stdin=subprocess.DEVNULL)
        return result.returncode, result.stderr.decode("latin-1")

    def start_from_pipe(self, *args):
        """A run whose source is a pipe the test keeps open: it writes until the pipe ends."""
        process = subprocess.Popen(self.command(*args), cwd=self.dir, env=self.env(), stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(process.stdin.close)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        process.stdin.write(b"x" * (1 << 20))
        process.stdin.flush()
        return process

    def test_replaced_file_keeps_owner_group_acl_and_attributes_less_set_id(self):
        needs_root_and_acl_tools()
        self.write("old", b"old contents")
        dress(self.path("old"))
        before = attributes(self.path("old"))
        self.assertEqual(self.run_cli("--encrypt", "--force", "--key-file", "key.txt", "plain", "old"), (0, ""))
        self.assertNotEqual(self.read("old"), b"old contents")
        self.assertEqual(attributes(self.path("old")), kept_less_set_id(before))

    def test_force_onto_a_file_with_other_names_says_what_they_hold(self):
        for others in (1, 2):
            with self.subTest(others=others):
                self.write("old", b"old contents")
                names = ["other%d" % n for n in range(others)]
                for name in names:
                    os.link(self.path("old"), self.path(name))
                code, err = self.run_cli("--encrypt", "--force", "--key-file", "key.txt", "plain", "old")
                told = ("clkbx: 'old' had 1 other name (a hard link); it still holds the old contents\n"
                        if others == 1 else
                        "clkbx: 'old' had 2 other names (hard links); they still hold the old contents\n")
                self.assertEqual((code, err), (0, told))
                for name in names:
                    self.assertEqual(self.read(name), b"old contents")
                    os.remove(self.path(name))

    def test_another_users_file_is_refused_before_the_transform(self):
        user = other_user()
        # A shared sticky folder, as /tmp is: each may create, none may replace another's file.
        os.chmod(self.dir, 0o1777)
        self.write("theirs", b"root's file")
        os.chmod(self.path("theirs"), 0o666)
        self.write("group", b"a group the user is not in")
        os.chown(self.path("group"), user.pw_uid, 0)
        os.chmod(self.path("group"), 0o666)
        for name, cause in (("theirs", "Belongs to another user, who would lose it to you if it were replaced"),
                            ("group", "Belongs to a group you are not in, which a replacement could not keep")):
            with self.subTest(name):
                before = self.read(name)
                # The source is a pipe that never ends: a transform begun would never finish.
                process = subprocess.Popen(runuser() + [program_for_other_user(self, E2ETestCase.program),
                                                        "-e", "-f", "-k", "key.txt", "-", name],
                                           cwd=self.dir, env=self.env(), stdin=subprocess.PIPE,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                self.addCleanup(process.stdin.close)
                self.addCleanup(lambda p=process: p.poll() is None and p.kill())
                try:
                    _, err = process.communicate(timeout=20)
                except subprocess.TimeoutExpired:
                    self.fail("refused only after the transform")
                self.assertEqual((process.returncode, err.decode()), (1, "clkbx: cannot create '%s': %s\n" % (name, cause)))
                self.assertEqual(self.read(name), before)
                self.assertEqual(temporaries(self.dir), [])

    def test_sigkill_mid_encrypt_leaves_nothing_named(self):
        process = self.start_from_pipe("-e", "-k", "key.txt", "-", "out")
        wait_until(lambda: writes_unnamed_output([process.pid], self.dir), "the unnamed output")
        process.kill()
        process.wait(timeout=30)
        self.assertEqual(sorted(os.listdir(self.dir)), ["key.txt", "plain"])

    def mount(self, name, *command):
        point = self.path(name)
        os.mkdir(point)
        result = subprocess.run(list(command) + [point], capture_output=True)
        if result.returncode != 0:
            self.skipTest("cannot mount a small file system here: %s" % result.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", "-l", point], capture_output=True)
        return point

    def test_on_fat_the_named_temporary_is_locked_for_its_life_and_swept_after_a_kill(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a FAT image needs root")
        image = self.path("fat.img")
        with open(image, "wb") as f:
            f.truncate(8 << 20)
        mkfs = shutil.which("mkfs.vfat", path="/usr/sbin:/sbin:/usr/bin:/bin")
        if mkfs is None or subprocess.run([mkfs, image], capture_output=True).returncode != 0:
            self.skipTest("mkfs.vfat is not installed (package dosfstools)")
        # FAT through FUSE: it mounts where the kernel has no FAT of its own.
        fat = self.mount("fat", "fusefat", "-o", "rw+", image)
        with open(os.path.join(fat, STALE), "wb") as f:
            f.write(b"a user's file under a name of that shape")
        live = open(os.path.join(fat, LIVE), "wb")  # another run's, locked while it writes
        self.addCleanup(live.close)
        fcntl.flock(live, fcntl.LOCK_EX)

        self.assertEqual(self.run_cli("-e", "-k", "key.txt", "plain", "fat/first"), (0, ""))
        self.assertEqual(temporaries(fat), [STALE, LIVE], "a name the program did not make stays")
        os.remove(os.path.join(fat, STALE))

        # A run in progress holds its named temporary locked: a second run leaves it alone.
        process = self.start_from_pipe("-e", "-k", "key.txt", "-", "fat/slow")
        wait_until(lambda: len(temporaries(fat)) == 2, "the slow run's temporary")
        (named,) = set(temporaries(fat)) - {LIVE}
        self.assertEqual(self.run_cli("-e", "-k", "key.txt", "plain", "fat/second"), (0, ""))
        self.assertIn(named, temporaries(fat))
        process.kill()
        process.wait(timeout=30)
        self.assertEqual(temporaries(fat), sorted([LIVE, named]), "SIGKILL leaves it on FAT")

        code, err = self.run_cli("-e", "-f", "-k", "key.txt", "plain", "fat/second")
        self.assertEqual((code, err), (0, "clkbx: removed 'fat/%s', which looked like a temporary of clkbx\n" % named))
        self.assertEqual(temporaries(fat), [LIVE])
        self.assertFalse(os.path.exists(os.path.join(fat, "slow")))

        # A signal the program can catch still removes its named temporary.
        process = self.start_from_pipe("-e", "-k", "key.txt", "-", "fat/ended")
        wait_until(lambda: len(temporaries(fat)) == 2, "the temporary")
        process.terminate()
        self.assertEqual(process.wait(timeout=30), -signal.SIGTERM)
        self.assertEqual(temporaries(fat), [LIVE])

    def test_temporary_that_cannot_be_removed_is_named_with_what_it_holds(self):
        self.write("big", b"\x01" * (2 << 20))
        small = self.mount("small", "mount", "-t", "tmpfs", "-o", "size=1m", "clkbx-test")
        code, err = self.run_cli("-d", "-k", "key.txt", "big", "small/out", preload="keep_temporaries")
        self.assertEqual(code, 1, err)
        (left,) = temporaries(small)
        self.assertEqual(err, "clkbx: error writing 'small/out': No space left on device; 'small/out' not written\n"
                              "clkbx: the temporary file 'small/%s' could not be removed (Permission denied); "
                              "it holds part of the output (plaintext)\n" % left)
        self.assertFalse(os.path.exists(os.path.join(small, "out")))


class ReplacedByTheFullScreen(E2ETestCase):
    def replace(self, env=""):
        self.start_to_menu(env=env)
        self.encrypt_by_name("PLAIN.TXT", "OLD.ENC")
        self.tmux.wait_for("OK to erase")
        self.tmux.keys("y")

    def test_replaced_file_keeps_owner_group_acl_and_attributes_less_set_id(self):
        needs_root_and_acl_tools()
        self.write_file("PLAIN.TXT", b"new plaintext " * 1000)
        self.write_file("OLD.ENC", b"old contents")
        dress(self.path("OLD.ENC"))
        before = attributes(self.path("OLD.ENC"))
        self.replace()
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.quit()
        self.assertNotEqual(self.read_file("OLD.ENC"), b"old contents")
        self.assertEqual(attributes(self.path("OLD.ENC")), kept_less_set_id(before))

    def test_another_users_file_is_unable_to_create(self):
        other_user()
        # A shared folder that is not sticky: the rename itself would replace root's file.
        os.chmod(self.tmux.root, 0o711)  # the session's own folder, which holds the two
        os.chmod(self.tmux.workdir, 0o777)
        os.chmod(self.tmux.sanitizer_logs, 0o1777)
        self.write_file("PLAIN.TXT", b"new plaintext " * 1000)
        self.write_file("OLD.ENC", b"root's file")
        os.chmod(self.path("OLD.ENC"), 0o666)
        self.tmux.program = program_for_other_user(self, self.tmux.program)
        self.replace(env=" ".join(runuser()))
        self.tmux.wait_for("Unable to create")
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing" not in s, what="the menu again")
        self.quit()
        self.assertEqual(self.read_file("OLD.ENC"), b"root's file")
        self.assertEqual(os.stat(self.path("OLD.ENC")).st_uid, 0)
        self.assertEqual(temporaries(self.tmux.workdir), [])

    def test_sigkill_mid_encrypt_leaves_nothing_named(self):
        with open(self.path("PLAIN.TXT"), "wb") as f:
            f.truncate(200 << 20)  # 200 reads of 1 MiB, 40 ms each
        self.write_file("OLD.ENC", b"old contents")
        self.replace(env="LD_PRELOAD='%s' ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0"
                     % shim_path("slow_read"))
        wait_until(lambda: writes_unnamed_output(self.tmux.program_pids(), self.tmux.workdir), "the unnamed output")
        time.sleep(0.3)
        self.tmux.signal_program(signal.SIGKILL)
        self.tmux.wait_for(lambda s: "[exit %d]" % (128 + signal.SIGKILL) in s, what="the program killed")
        self.assertEqual(sorted(os.listdir(self.tmux.workdir)), ["OLD.ENC", "PLAIN.TXT"])
        self.assertEqual(self.read_file("OLD.ENC"), b"old contents")


if __name__ == "__main__":
    main()
