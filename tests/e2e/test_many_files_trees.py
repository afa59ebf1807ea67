"""Trees on the command line as users run them: outputs into another folder
(--output-dir), runs that can be repeated (--no-clobber), quiet runs, the
source's times kept, trees of any depth, a key typed again when the two
typings differ, and the closing line after a signal."""

import os
import signal
import stat
import subprocess
import time

from tmux_driver import E2ETestCase, ScratchDirTestCase, main, shim_env, writes_unnamed_output

MIB = 1 << 20
# A time of its own for each source, far from the time of any run.
OLD_TIME_NS = 1_000_000_000 * 1_000_000_000 + 123456789


def data(seed, size):
    return bytes((i * 31 + seed * 7 + (i >> 9)) & 0xFF for i in range(size))


class TreeTestCase(ScratchDirTestCase):
    prefix = "clkbx-trees-"

    def setUp(self):
        super().setUp()
        self.write("key.txt", b"tree key\n")
        # rm walks a tree of any depth; Python's own removal may not.
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])

    def run_cli(self, *args, shell_prefix=None):
        command = [os.path.abspath(E2ETestCase.program)] + list(args)
        if shell_prefix:
            command = ["/bin/bash", "-c", shell_prefix + ' && exec "$@"', "bash"] + command
        result = subprocess.run(command, cwd=self.dir, stdin=subprocess.DEVNULL, capture_output=True, timeout=300,
                                start_new_session=True)
        return result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1")

    def make_tree(self, root, seed=0):
        files = {"a.txt": data(seed + 1, 40000), "b": data(seed + 2, 16384), "empty": b"",
                 "sub/c": data(seed + 3, 70001), "sub/deeper/d": data(seed + 4, 5)}
        for index, (name, content) in enumerate(sorted(files.items())):
            path = self.path(os.path.join(root, name))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            self.write(os.path.join(root, name), content)
            os.utime(path, ns=(OLD_TIME_NS + index * 1000, OLD_TIME_NS + index * 7000))
        return files

    def times(self, name):
        st = os.stat(self.path(name))
        return st.st_atime_ns, st.st_mtime_ns


class OutputFolder(TreeTestCase):
    def test_a_tree_encrypted_into_one_folder_and_decrypted_into_another(self):
        files = self.make_tree("tree")
        self.write("loose", data(9, 300))
        # Taken before any run: reading a file may move its access time on.
        before = {name: self.times("tree/" + name) for name in files}
        code, _, err = self.run_cli("-e", "-r", "-S", ".enc", "-o", "enc", "-k", "key.txt", "tree", "loose")
        self.assertEqual((code, err), (0, "clkbx: 6 files done, 0 skipped, 0 failed\n"))
        # Each output at its path below the operand; a FILE operand's straight in.
        found = sorted(os.path.relpath(os.path.join(folder, name), self.path("enc"))
                       for folder, _, names in os.walk(self.path("enc")) for name in names)
        self.assertEqual(found, sorted([name + ".enc" for name in files] + ["loose.enc"]))
        self.assertEqual(sorted(os.listdir(self.path("tree"))), ["a.txt", "b", "empty", "sub"], "nothing beside")
        self.assertEqual(stat.S_IMODE(os.stat(self.path("enc/sub/deeper")).st_mode), 0o777 & ~self.umask())
        for name in files:
            with self.subTest(name):
                self.assertEqual(self.times("enc/%s.enc" % name), before[name])

        code, _, err = self.run_cli("-d", "-r", "-S", ".enc", "-o", "back", "-k", "key.txt", "enc")
        self.assertEqual((code, err), (0, "clkbx: 6 files done, 0 skipped, 0 failed\n"))
        # The times before anything reads the files (diff would move the access times on).
        for name in files:
            with self.subTest(name):
                self.assertEqual(self.times("back/" + name), before[name])
        os.rename(self.path("back/loose"), self.path("tree/loose-back"))
        self.assertEqual(self.read("tree/loose-back"), self.read("loose"))
        os.unlink(self.path("tree/loose-back"))
        diff = subprocess.run(["diff", "-r", self.path("tree"), self.path("back")], capture_output=True, text=True)
        self.assertEqual((diff.returncode, diff.stdout), (0, ""))

    def test_two_sources_of_one_output_and_folders_of_another_user(self):
        self.write("x", b"1")
        os.mkdir(self.path("other"))
        self.write("other/x", b"2")
        code, _, err = self.run_cli("-e", "-S", ".enc", "-o", "out", "-k", "key.txt", "x", "other/x")
        self.assertEqual(code, 1)
        self.assertIn("clkbx: 'other/x' is not written: its output 'out/x.enc' is that of 'x'\n", err)
        self.assertTrue(err.endswith("clkbx: 1 file done, 0 skipped, 1 failed\n"), err)
        # A link planted in the output tree is not followed; a folder made by
        # another user there is not written into.
        self.make_tree("tree")
        os.makedirs(self.path("out/sub"))
        os.mkdir(self.path("elsewhere"))
        os.symlink(self.path("elsewhere"), self.path("out/sub/deeper"))
        if os.geteuid() == 0:
            os.mkdir(self.path("out/planted"))
            os.chown(self.path("out/planted"), 4321, 4321)
            os.mkdir(self.path("tree/planted"))
            self.write("tree/planted/e", b"5")
        code, _, err = self.run_cli("-e", "-r", "-S", ".enc", "-o", "out", "-k", "key.txt", "tree")
        self.assertEqual(code, 1)
        self.assertIn("clkbx: cannot create 'out/sub/deeper/d.enc': Not a directory\n", err)
        self.assertEqual(os.listdir(self.path("elsewhere")), [])
        if os.geteuid() == 0:
            self.assertIn("clkbx: cannot create 'out/planted/e.enc': a folder on its way is a folder of another "
                          "user\n", err)
            self.assertEqual(os.listdir(self.path("out/planted")), [])
        self.assertTrue(os.path.exists(self.path("out/sub/c.enc")))

    def umask(self):
        mask = os.umask(0o22)
        os.umask(mask)
        return mask


class RepeatedRuns(TreeTestCase):
    def test_no_clobber_skips_what_is_done_and_quiet_names_nothing(self):
        self.make_tree("tree")
        os.symlink("a.txt", self.path("tree/link"))
        os.mkfifo(self.path("tree/sub/fifo"))
        code, _, err = self.run_cli("-e", "-r", "-q", "-S", ".enc", "-k", "key.txt", "tree")
        self.assertEqual((code, err), (0, "clkbx: 5 files done, 2 skipped, 0 failed\n"))
        first = self.read("tree/sub/c.enc")

        # Without the option an existing output is refused, as ever.
        code, _, err = self.run_cli("-e", "-r", "-q", "-S", ".enc", "-k", "key.txt", "tree")
        self.assertEqual(code, 1)
        self.assertIn("clkbx: cannot create 'tree/sub/c.enc': File exists (--force replaces it)\n", err)
        self.assertTrue(err.endswith("clkbx: 0 files done, 7 skipped, 5 failed\n"), err)

        # With it the run does what is left: one output removed, one made again.
        os.unlink(self.path("tree/b.enc"))
        code, _, err = self.run_cli("-e", "-r", "-n", "-S", ".enc", "-k", "key.txt", "tree")
        self.assertEqual(code, 0, err)
        self.assertIn("clkbx: skipping 'tree/sub/c': 'tree/sub/c.enc' exists\n", err)
        self.assertTrue(err.endswith("clkbx: 1 file done, 10 skipped, 0 failed\n"), err)
        code, _, err = self.run_cli("-e", "-r", "-nq", "-S", ".enc", "-k", "key.txt", "tree")
        self.assertEqual((code, err), (0, "clkbx: 0 files done, 12 skipped, 0 failed\n"))
        self.assertEqual(self.read("tree/sub/c.enc"), first)
        self.assertEqual(self.read("tree/b.enc"), self.single_output("tree/b"))

    def test_an_output_folder_inside_the_tree_is_never_walked(self):
        self.make_tree("tree")
        for _ in range(2):
            code, _, err = self.run_cli("-e", "-r", "-nq", "-S", ".enc", "-o", "tree/out", "-k", "key.txt", "tree")
            self.assertEqual(code, 0, err)
        # Walked, its five outputs would have been skipped by name too.
        self.assertEqual(err, "clkbx: 0 files done, 5 skipped, 0 failed\n")
        self.assertFalse(os.path.exists(self.path("tree/out/out")))

    def single_output(self, source):
        code, _, err = self.run_cli("-e", "-k", "key.txt", source, "reference")
        self.assertEqual(code, 0, err)
        content = self.read("reference")
        os.unlink(self.path("reference"))
        return content


class Times(TreeTestCase):
    def test_a_single_pair_keeps_the_times_only_when_asked(self):
        self.write("a", data(1, 5000))
        os.utime(self.path("a"), ns=(OLD_TIME_NS, OLD_TIME_NS + 5))
        self.assertEqual(self.run_cli("-e", "-k", "key.txt", "a", "plain.enc")[0], 0)
        self.assertNotEqual(self.times("plain.enc")[1], OLD_TIME_NS + 5)
        # Taken before each run: reading a file may move its access time on.
        before = self.times("a")
        self.assertEqual(before[1], OLD_TIME_NS + 5)
        self.assertEqual(self.run_cli("-e", "-p", "-k", "key.txt", "a", "kept.enc")[0], 0)
        self.assertEqual(self.times("kept.enc"), before)
        # A replaced file gets them too.
        self.assertEqual(self.run_cli("-d", "-pf", "-k", "key.txt", "kept.enc", "plain.enc")[0], 0)
        self.assertEqual(self.times("plain.enc"), before)
        self.assertEqual(self.read("plain.enc"), self.read("a"))


def make_chain(top, levels, name="ab"):
    """`levels` folders one in another below `top`, with a file at the bottom, made level by level."""
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(levels):
        os.mkdir(name, dir_fd=fd)
        next_fd = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = next_fd
    bottom = os.open("bottom", os.O_WRONLY | os.O_CREAT, 0o600, dir_fd=fd)
    os.write(bottom, data(levels, 20000))
    os.close(bottom)
    os.close(fd)


def read_chain(top, levels, file_name, name="ab"):
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(levels):
        next_fd = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = next_fd
    try:
        handle = os.open(file_name, os.O_RDONLY, dir_fd=fd)
    finally:
        os.close(fd)
    with os.fdopen(handle, "rb") as f:
        return f.read()


class AnyDepth(TreeTestCase):
    def test_three_hundred_levels_under_a_low_open_file_limit(self):
        os.mkdir(self.path("tree"))
        make_chain(self.path("tree"), 300)
        code, _, err = self.run_cli("-e", "-r", "-S", ".enc", "-k", "key.txt", "tree", shell_prefix="ulimit -n 64")
        self.assertEqual((code, err), (0, ""))
        code, _, err = self.run_cli("-d", "-r", "-S", ".enc", "-o", "back", "-k", "key.txt", "tree",
                                    shell_prefix="ulimit -n 64")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(read_chain(self.path("back"), 300, "bottom"), data(300, 20000))

    def test_a_tree_deeper_than_path_max(self):
        levels = 2100  # "ab/" a level: over 6000 bytes of path
        os.mkdir(self.path("tree"))
        make_chain(self.path("tree"), levels)
        code, _, err = self.run_cli("-e", "-r", "-S", ".enc", "-k", "key.txt", "tree")
        self.assertEqual((code, err), (0, ""))
        code, _, err = self.run_cli("-d", "-r", "-S", ".enc", "-o", "back", "-k", "key.txt", "tree")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(read_chain(self.path("back"), levels, "bottom"), data(levels, 20000))
        self.assertNotEqual(read_chain(self.path("tree"), levels, "bottom.enc"), data(levels, 20000))


class SignalSummary(TreeTestCase):
    def test_a_signal_mid_run_writes_the_closing_line_then_ends_the_run_by_it(self):
        env = dict(os.environ, **shim_env("slow_read"))
        for name in ("a", "b", "c", "d"):
            with open(self.path(name), "wb") as f:
                f.truncate(8 * MIB)
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signal_number):
                for name in os.listdir(self.dir):
                    if name.endswith(".enc"):
                        os.unlink(self.path(name))
                err, status = self.stopped_run(signal_number, env)
                # -15 here is the shell's 143.
                self.assertEqual(status, -signal_number)
                self.assertEqual(err, "clkbx: 1 file done, 0 skipped, 0 failed, 4 not reached\n")
                self.assertEqual(sorted(os.listdir(self.dir)), ["a", "a.enc", "b", "c", "d", "key.txt"])

    def stopped_run(self, signal_number, env):
        """A run of five files stopped by the signal while its second output is written."""
        process = subprocess.Popen([os.path.abspath(E2ETestCase.program), "-e", "-S", ".enc", "-k", "key.txt",
                                    "a", "b", "c", "d", "missing"], cwd=self.dir, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   start_new_session=True)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        deadline = time.monotonic() + 60
        while not (os.path.exists(self.path("a.enc")) and writes_unnamed_output([process.pid], self.dir)):
            self.assertIsNone(process.poll(), "the run ended before it could be stopped")
            self.assertLess(time.monotonic(), deadline, "the second file was never begun")
            time.sleep(0.02)
        process.send_signal(signal_number)
        with process.stderr:
            err = process.stderr.read().decode("latin-1")
        return err, process.wait(timeout=30)


class KeyTypedAgain(E2ETestCase):
    def test_two_different_keys_then_the_same_key(self):
        for name in ("a", "b"):
            self.write_file(name, data(ord(name), 5000))
        self.tmux.start("-e", "-S", ".enc", "a", "b")
        for first, second in (("one key", "another key"), ("typed key", "typed key")):
            self.tmux.wait_for(lambda s: s.rstrip().endswith("Key:"), what="the key's prompt")
            self.tmux.type(first)
            self.tmux.keys("Enter")
            self.tmux.wait_for(lambda s: s.rstrip().endswith("The same key again:"), what="the second prompt")
            self.tmux.type(second)
            self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)
        screen = self.tmux.screen()
        self.assertEqual(screen.count("The two keys typed differ; type the key again."), 1, screen)
        self.assertIn("clkbx: 2 files done, 0 skipped, 0 failed", screen)
        self.write_file("key.txt", b"typed key\n")
        os.rename(self.path("a"), self.path("a.orig"))
        result = subprocess.run([self.tmux.program, "-d", "-S", ".enc", "-k", "key.txt", "a.enc"], cwd=self.tmux.workdir,
                                capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read_file("a"), self.read_file("a.orig"))

    def test_three_times_different_ends_the_run(self):
        self.write_file("a", b"x")
        self.tmux.start("-e", "-S", ".enc", "a")
        for attempt in range(3):
            self.tmux.wait_for(lambda s: s.rstrip().endswith("Key:"), what="the key's prompt")
            self.tmux.type("first %d" % attempt)
            self.tmux.keys("Enter")
            self.tmux.wait_for(lambda s: s.rstrip().endswith("The same key again:"), what="the second prompt")
            self.tmux.type("second %d" % attempt)
            self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 1)
        self.assertIn("clkbx: the two keys typed differ", self.tmux.screen())
        self.assertFalse(os.path.exists(self.path("a.enc")))


if __name__ == "__main__":
    main()
