"""What an output may pass through and what a run may remove, in both faces:
a DEST that is a symbolic link is followed only as the kernel would follow it
and only when it is the user's own or its folder owner's (root follows only
its own); in a walk an output name that is a link is refused; the sweep of
stale temporaries takes only a file that is certainly one of the program's
and in nobody's use, and where locks do not work the output goes on
unlocked; on FAT through FUSE the output is written in order; replacing a
file needs no /proc."""

import glob
import os
import shutil
import subprocess
import time
import unittest

from tmux_driver import E2ETestCase, MENU_TITLES, PRESS_ANY_KEY, ScratchDirTestCase, main, shim_env, shim_prefix

from test_replaced_files import OTHER_USER, program_for_other_user, wait_until

SECOND_USER = "clkbx-e2e-second"
USERS_FILE = ".clkbx-0123456789abcdef.tmp"  # a user's own file under a name of the temporaries' shape
MASK = (1 << 64) - 1


def temporary_name(drawn):
    """A name the program could have made: 8 drawn hex digits and the 8 it derives from them."""
    x = ((drawn << 8) ^ 0x636c6b6278746d70) & MASK
    x = ((x ^ (x >> 30)) * 0xbf58476d1ce4e5b9) & MASK
    x = ((x ^ (x >> 27)) * 0x94d049bb133111eb) & MASK
    x ^= x >> 31
    return ".clkbx-%08x%08x.tmp" % (drawn, x >> 32)


def temporaries(directory):
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(directory, ".clkbx-*.tmp")))


def user(name):
    """A user of the machine, made once."""
    import pwd
    if os.geteuid() != 0:
        raise unittest.SkipTest("making and becoming other users takes root; these tests run as root")
    for _ in range(20):  # useradd waits for no lock another test holds on /etc/passwd
        try:
            return pwd.getpwnam(name)
        except KeyError:
            subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", name],
                           capture_output=True)
            time.sleep(0.1)
    raise unittest.SkipTest("cannot add the user " + name)


def as_user(name):
    path = shutil.which("runuser", path="/usr/sbin:/sbin:/usr/bin:/bin")
    if path is None:
        raise unittest.SkipTest("runuser is not installed")
    return [path, "-u", name, "--"]


class CommandLineCase(ScratchDirTestCase):
    prefix = "clkbx-links-"

    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o755)
        self.write("key.txt", b"secret\n")
        os.chmod(self.path("key.txt"), 0o644)
        self.write("plain", b"new plaintext " * 1000)
        os.chmod(self.path("plain"), 0o644)

    def command(self, *args, program=None):
        return [os.path.abspath(program or E2ETestCase.program)] + list(args)

    def run_cli(self, *args, env=None, prefix=(), program=None, cwd=None):
        environment = dict(os.environ)
        environment.update(env or {})
        result = subprocess.run(list(prefix) + self.command(*args, program=program), cwd=cwd or self.dir,
                                capture_output=True, timeout=120, env=environment, stdin=subprocess.DEVNULL)
        return result.returncode, result.stderr.decode("latin-1")

    def mount(self, name, *command):
        point = self.path(name)
        os.mkdir(point)
        result = subprocess.run(list(command) + [point], capture_output=True)
        if result.returncode != 0:
            self.skipTest("cannot mount a small file system here: %s" % result.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", "-l", point], capture_output=True)
        return point

    def protected_symlinks(self, value):
        """Sets fs.protected_symlinks for the test, as the distributions set it, and puts it back after."""
        path = "/proc/sys/fs/protected_symlinks"
        try:
            with open(path) as f:
                before = f.read().strip()
            with open(path, "w") as f:
                f.write(str(value))
        except OSError as error:
            self.skipTest("cannot set fs.protected_symlinks: %s" % error)

        def restore():
            with open(path, "w") as f:
                f.write(before)
        self.addCleanup(restore)


class LinksFollowedAsTheKernelWould(CommandLineCase):
    def planted(self, folder, name, target, owner):
        link = os.path.join(folder, name)
        os.symlink(target, link)
        os.lchown(link, owner.pw_uid, owner.pw_gid)
        return link

    def test_root_never_writes_through_another_users_link(self):
        other = user(OTHER_USER)
        self.write("precious", b"root's file")
        shared = self.path("shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)  # as /tmp is
        self.planted(shared, "out.enc", self.path("precious"), other)
        for protected in (0, 1):
            with self.subTest(protected_symlinks=protected):
                self.protected_symlinks(protected)
                code, err = self.run_cli("-e", "-f", "-k", "key.txt", "plain", "shared/out.enc")
                self.assertEqual((code, err), (1, "clkbx: cannot create 'shared/out.enc': Is a symbolic link of "
                                                  "another user, which is not followed\n"))
                self.assertEqual(self.read("precious"), b"root's file")
                self.assertEqual(temporaries(shared) + temporaries(self.dir), [])

    def test_between_two_users_in_a_sticky_folder_as_cp_is_refused(self):
        planter = user(OTHER_USER)
        runner = user(SECOND_USER)
        self.protected_symlinks(1)
        program = program_for_other_user(self, E2ETestCase.program)
        shared = self.path("shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        self.write("runners", b"the runner's own file")
        os.chown(self.path("runners"), runner.pw_uid, runner.pw_gid)
        os.chmod(self.path("runners"), 0o644)
        self.planted(shared, "out", self.path("runners"), planter)
        cp = subprocess.run(as_user(SECOND_USER) + ["cp", "plain", "shared/out"], cwd=self.dir, capture_output=True)
        self.assertNotEqual(cp.returncode, 0, "the kernel refuses cp through the link")
        code, err = self.run_cli("-e", "-f", "-k", "key.txt", "plain", "shared/out", prefix=as_user(SECOND_USER),
                                 program=program)
        self.assertEqual((code, err), (1, "clkbx: cannot create 'shared/out': Is a symbolic link of another user, "
                                          "which is not followed\n"))
        self.assertEqual(self.read("runners"), b"the runner's own file")

    def test_a_users_own_link_is_still_followed(self):
        self.write("target", b"old")
        os.symlink("target", self.path("link"))
        self.assertEqual(self.run_cli("-e", "-f", "-k", "key.txt", "plain", "link"), (0, ""))
        self.assertTrue(os.path.islink(self.path("link")))
        self.assertNotEqual(self.read("target"), b"old")

    def test_a_walk_refuses_an_output_name_that_is_a_link(self):
        other = user(OTHER_USER)
        self.write("precious", b"root's file")
        tree = self.path("tree")
        os.mkdir(tree)
        self.write("tree/a", b"a file of the tree")
        self.planted(tree, "a.enc", self.path("precious"), other)
        os.chown(tree, other.pw_uid, other.pw_gid)
        code, err = self.run_cli("-e", "-r", "-S", ".enc", "-f", "-k", "key.txt", "tree")
        self.assertEqual((code, err), (1, "clkbx: skipping 'tree/a.enc': a symbolic link, not followed\n"
                                          "clkbx: cannot create 'tree/a.enc': Is a symbolic link, which is not "
                                          "followed\n"
                                          "clkbx: 0 files done, 1 skipped, 1 failed\n"))
        self.assertEqual(self.read("precious"), b"root's file")
        self.assertTrue(os.path.islink(os.path.join(tree, "a.enc")))


class LinksInTheFullScreen(E2ETestCase):
    def test_yes_at_output_file_exists_never_writes_through_another_users_link(self):
        other = user(OTHER_USER)
        outside = self.tmux.root  # the session's own folder, beside the work folder
        with open(os.path.join(outside, "precious"), "wb") as f:
            f.write(b"root's file")
        self.write_file("PLAIN.TXT", b"new plaintext " * 1000)
        os.symlink(os.path.join(outside, "precious"), self.path("OLD.ENC"))
        os.lchown(self.path("OLD.ENC"), other.pw_uid, other.pw_gid)
        self.start_to_menu()
        self.encrypt_by_name("PLAIN.TXT", "OLD.ENC")
        self.tmux.wait_for("OK to erase")
        self.tmux.keys("y")
        self.tmux.wait_for("Unable to create")
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing" not in s, what="the menu again")
        self.quit()
        with open(os.path.join(outside, "precious"), "rb") as f:
            self.assertEqual(f.read(), b"root's file")
        self.assertTrue(os.path.islink(self.path("OLD.ENC")))


class SweepTakesOnlyItsOwn(CommandLineCase):
    """On a file system that makes no unnamed files (the shim), where the program names its temporaries."""

    def start_killable(self, *args, env=None):
        """A run whose source is a pipe the test keeps open, so that it can be killed mid-write."""
        environment = dict(os.environ)
        environment.update(env or {})
        process = subprocess.Popen(self.command(*args), cwd=self.dir, env=environment, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(process.stdin.close)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        process.stdin.write(b"x" * (1 << 20))
        process.stdin.flush()
        return process

    def left_by_a_kill(self, folder, env):
        before = set(temporaries(folder))
        process = self.start_killable("-e", "-k", "key.txt", "-", os.path.join(folder, "killed"), env=env)
        wait_until(lambda: set(temporaries(folder)) - before, "the run's temporary")
        process.kill()
        process.wait(timeout=30)
        (left,) = set(temporaries(folder)) - before
        return left

    def test_only_a_temporary_of_its_own_in_nobodys_use_is_removed(self):
        env = shim_env("no_unnamed_files")
        stale = self.left_by_a_kill(self.dir, env)
        self.write(USERS_FILE, b"the user's own file")
        # Names the program could have made, marked as it marks its own:
        # held open by another program, under another program's fcntl lock,
        # with a second name.
        held, locked, linked = (temporary_name(n) for n in (0x11, 0x22, 0x33))
        for name in (held, locked, linked):
            self.write(name, b"someone's data")
            subprocess.run(["setfattr", "-n", "user.clkbx.temporary", "-v", "1", self.path(name)], check=True)
        writer = open(self.path(held), "ab")
        self.addCleanup(writer.close)
        locker = subprocess.Popen(["python3", "-c", "import fcntl,sys,time\n"
                                   "f=open(sys.argv[1],'r+b'); fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                   "print('locked', flush=True); time.sleep(600)", self.path(locked)],
                                  stdout=subprocess.PIPE)
        self.addCleanup(locker.stdout.close)
        self.addCleanup(lambda: locker.kill() or locker.wait())
        self.assertEqual(locker.stdout.readline(), b"locked\n")
        os.link(self.path(linked), self.path("root's second name"))

        code, err = self.run_cli("-e", "-k", "key.txt", "plain", "out", env=env)
        self.assertEqual((code, err), (0, "clkbx: removed '%s', which looked like a temporary of clkbx\n" % stale))
        self.assertEqual(temporaries(self.dir), sorted([USERS_FILE, held, locked, linked]))
        self.assertEqual(self.read(USERS_FILE), b"the user's own file")

    def test_a_run_never_removes_one_of_its_own_sources(self):
        env = shim_env("no_unnamed_files")
        os.mkdir(self.path("tree"))
        source = temporary_name(0x44)
        self.write("tree/" + source, b"a file the run encrypts")
        subprocess.run(["setfattr", "-n", "user.clkbx.temporary", "-v", "1", self.path("tree/" + source)], check=True)
        self.write("tree/b", b"another")
        code, err = self.run_cli("-e", "-r", "-S", ".enc", "-k", "key.txt", "tree", env=env)
        self.assertEqual((code, err), (0, "clkbx: 2 files done, 0 skipped, 0 failed\n"))
        self.assertEqual(self.read("tree/" + source), b"a file the run encrypts")
        self.assertTrue(os.path.exists(self.path("tree/" + source + ".enc")))

    def test_a_temporary_that_cannot_be_locked_goes_at_once_and_the_error_is_named(self):
        env = shim_env("no_unnamed_files", CLKBX_SHIM_NO_LOCKS="held")
        code, err = self.run_cli("-e", "-k", "key.txt", "plain", "out", env=env)
        self.assertEqual((code, err), (1, "clkbx: cannot create a temporary file beside 'out': Resource temporarily "
                                          "unavailable; nothing written\n"))
        self.assertEqual(temporaries(self.dir), [])
        self.assertFalse(os.path.exists(self.path("out")))

    def test_where_locks_do_not_work_the_output_goes_on_unlocked_and_is_never_swept(self):
        env = shim_env("no_unnamed_files", CLKBX_SHIM_NO_LOCKS="1")
        for name in ("first", "second"):
            self.assertEqual(self.run_cli("-e", "-k", "key.txt", "plain", name, env=env), (0, ""))
        self.assertEqual(self.read("first"), self.read("second"))
        self.assertEqual(temporaries(self.dir), [])
        left = self.left_by_a_kill(self.dir, env)
        self.assertEqual(self.run_cli("-e", "-k", "key.txt", "plain", "third", env=env), (0, ""))
        self.assertEqual(temporaries(self.dir), [left], "a file no run could lock is left alone")


class SweepInTheFullScreen(E2ETestCase):
    def test_encrypt_leaves_the_users_file_of_that_shape(self):
        self.write_file("PLAIN.TXT", b"new plaintext " * 1000)
        self.write_file(USERS_FILE, b"the user's own file")
        self.start_to_menu(env=shim_prefix("no_unnamed_files"))
        self.encrypt_by_name("PLAIN.TXT", "OUT.ENC")
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing" not in s, what="the menu again")
        self.quit()
        self.assertEqual(self.read_file(USERS_FILE), b"the user's own file")
        self.assertTrue(os.path.exists(self.path("OUT.ENC")))


class OutputInOrder(CommandLineCase):
    def test_fat_through_fuse_takes_an_output_of_several_chunks_whole(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a FAT image needs root")
        image = self.path("fat.img")
        with open(image, "wb") as f:
            f.truncate(32 << 20)
        mkfs = shutil.which("mkfs.vfat", path="/usr/sbin:/sbin:/usr/bin:/bin")
        if mkfs is None or subprocess.run([mkfs, image], capture_output=True).returncode != 0:
            self.skipTest("mkfs.vfat is not installed (package dosfstools)")
        if shutil.which("fusefat") is None:
            self.skipTest("fusefat is not installed")
        fat = self.mount("fat", "fusefat", "-o", "rw+", image)
        self.write("big", os.urandom(4 << 20))  # far past the 768 KiB of three chunks
        self.assertEqual(self.run_cli("-e", "-k", "key.txt", "big", "local.enc"), (0, ""))
        self.assertEqual(self.run_cli("-e", "-k", "key.txt", "big", "fat/big.enc"), (0, ""))
        with open(os.path.join(fat, "big.enc"), "rb") as f:
            self.assertTrue(f.read() == self.read("local.enc"), "the output on FAT is the output elsewhere")


class NoProcNeeded(CommandLineCase):
    def test_force_replaces_a_file_with_its_attributes_without_proc(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("a mount namespace without /proc needs root and unshare")
        self.write("old", b"old contents")
        subprocess.run(["setfattr", "-n", "user.note", "-v", "kept", self.path("old")], check=True)
        # /proc unmounted in a mount namespace of the run's own. The
        # sanitizers read their options from /proc/self/environ alone: an
        # empty file system in its place holds that one file, so that the
        # leak check (which needs /proc) can be turned off.
        script = ('umount -l /proc && mount -t tmpfs clkbx-no-proc /proc && mkdir /proc/self && '
                  'env -0 > /proc/self/environ && test ! -e /proc/self/fd && exec "$@"')
        options = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        code, err = self.run_cli("-e", "-f", "-k", "key.txt", "plain", "old", env={"ASAN_OPTIONS": options},
                                 prefix=["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh"])
        # The sanitizers' notes on what they cannot read are theirs, not the program's.
        self.assertEqual((code, [line for line in err.splitlines() if not line.startswith("==")]), (0, []))
        self.assertNotEqual(self.read("old"), b"old contents")
        self.assertEqual(os.getxattr(self.path("old"), "user.note"), b"kept")


if __name__ == "__main__":
    main()
