"""Many files in one run (--suffix, --recursive), the source wiped only once its
output is read back and checked (--wipe-source), and the key from standard
input (-k -): plain runs without a terminal, a full loop-mounted file system
and a file-size limit for the faults, and tmux for the progress line."""

import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time

from tmux_driver import E2ETestCase, ScratchDirTestCase, main, shim_env, shim_prefix, writes_unnamed_output

MIB = 1 << 20


def data(seed, size):
    """Bytes of every value, different for each seed, not all one block."""
    return bytes((i * 31 + seed * 7 + (i >> 9)) & 0xFF for i in range(size))


class ManyFilesTestCase(ScratchDirTestCase):
    prefix = "clkbx-many-"

    def setUp(self):
        super().setUp()
        self.write("key.txt", b"many keys\n")

    def run_cli(self, *args, stdin=b"", shell_prefix=None, env=None):
        command = [os.path.abspath(E2ETestCase.program)] + list(args)
        if shell_prefix:
            command = ["/bin/bash", "-c", shell_prefix + ' && exec "$@"', "bash"] + command
        result = subprocess.run(command, cwd=self.dir, input=stdin, capture_output=True, timeout=120,
                                start_new_session=True, env=None if env is None else dict(os.environ, **env))
        return result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1")

    def single(self, mode, source, dest):
        """The one-file command's output, the reference for every file of a run."""
        code, _, err = self.run_cli(mode, "-f", "-k", "key.txt", source, dest)
        self.assertEqual(code, 0, err)
        return self.read(dest)

    def make_tree(self, root):
        files = {"a.txt": data(1, 40000), "b": data(2, 16384), "empty": b"",
                 "sub/c": data(3, 70001), "sub/deeper/d": data(4, 5)}
        for name, content in files.items():
            os.makedirs(os.path.dirname(self.path(os.path.join(root, name))), exist_ok=True)
            self.write(os.path.join(root, name), content)
        return files


class SuffixRuns(ManyFilesTestCase):
    def test_files_and_a_tree_encrypted_and_decrypted_elsewhere_byte_for_byte(self):
        files = self.make_tree("tree")
        self.write("loose", data(5, 1000))
        code, out, err = self.run_cli("-e", "-r", "-S", ".enc", "-k", "key.txt", "tree", "loose")
        self.assertEqual((code, out), (0, ""), err)
        self.assertEqual(err, "clkbx: 6 files done, 0 skipped, 0 failed\n")
        for name in files:
            with self.subTest(name):
                path = os.path.join("tree", name)
                self.assertEqual(self.read(path + ".enc"), self.single("-e", path, "reference"))
                self.assertEqual(self.read(path), files[name], "the source is kept")
        self.assertEqual(self.read("loose.enc"), self.single("-e", "loose", "reference"))
        # Modes as the one-file command gives them.
        os.chmod(self.path("loose"), 0o600)
        os.unlink(self.path("loose.enc"))
        self.run_cli("-e", "-S", ".enc", "-k", "key.txt", "loose")
        self.assertEqual(stat.S_IMODE(os.stat(self.path("loose.enc")).st_mode), 0o600)

        # Copied elsewhere, encrypted files only, and decrypted there with the key read once.
        for name in files:
            os.makedirs(os.path.dirname(self.path(os.path.join("copy", name))), exist_ok=True)
            os.rename(self.path(os.path.join("tree", name + ".enc")), self.path(os.path.join("copy", name + ".enc")))
        self.write("copy/notes", b"not encrypted: passed over in silence")
        code, _, err = self.run_cli("-d", "-r", "-S", ".enc", "-k", "key.txt", "copy")
        self.assertEqual((code, err), (0, "clkbx: 5 files done, 0 skipped, 0 failed\n"))
        for name, content in files.items():
            with self.subTest(name):
                self.assertEqual(self.read(os.path.join("copy", name)), content)

        # Again: every output exists, and each is refused without --force; the rest go on.
        code, _, err = self.run_cli("-d", "-S", ".enc", "-k", "key.txt", "copy/b.enc", "copy/a.txt.enc")
        self.assertEqual(code, 1)
        self.assertIn("clkbx: cannot create 'copy/b': File exists (--force replaces it)\n", err)
        self.assertTrue(err.endswith("clkbx: 0 files done, 0 skipped, 2 failed\n"), err)
        code, _, err = self.run_cli("-d", "-f", "-S", ".enc", "-k", "key.txt", "copy/b.enc", "copy/a.txt.enc")
        self.assertEqual((code, err), (0, "clkbx: 2 files done, 0 skipped, 0 failed\n"))

    def test_a_name_without_the_suffix_fails_alone(self):
        self.write("message", b"the message\n")
        self.single("-e", "message", "one.enc")
        self.write("plain", b"text")
        self.write("two.enc", self.read("one.enc"))
        code, _, err = self.run_cli("-d", "-S", ".enc", "-k", "key.txt", "one.enc", "plain", "two.enc", "missing.enc")
        self.assertEqual(code, 1)
        self.assertEqual(err, "clkbx: 'plain' does not end in '.enc'; not decrypted\n"
                              "clkbx: cannot open 'missing.enc': No such file or directory\n"
                              "clkbx: 2 files done, 0 skipped, 2 failed\n")
        self.assertEqual(self.read("one"), b"the message\n")
        self.assertEqual(self.read("two"), b"the message\n")
        # One file: no summary line.
        code, _, err = self.run_cli("-d", "-S", ".enc", "-k", "key.txt", "plain")
        self.assertEqual((code, err), (1, "clkbx: 'plain' does not end in '.enc'; not decrypted\n"))

    def test_links_and_special_files_in_a_tree_are_skipped_and_named(self):
        self.write("outside", b"must not be encrypted through a link")
        os.makedirs(self.path("tree/sub"))
        self.write("tree/file", b"1")
        self.write("tree/old.enc", b"already encrypted")
        os.symlink(self.path("outside"), self.path("tree/link"))
        os.symlink(self.path("tree/sub"), self.path("tree/folder-link"))
        os.symlink("nowhere", self.path("tree/dangling"))
        os.mkfifo(self.path("tree/sub/fifo"))
        code, _, err = self.run_cli("-e", "-r", "-S", ".enc", "-k", "key.txt", "tree")
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "clkbx: skipping 'tree/dangling': a symbolic link, not followed\n"
                              "clkbx: skipping 'tree/folder-link': a symbolic link, not followed\n"
                              "clkbx: skipping 'tree/link': a symbolic link, not followed\n"
                              "clkbx: skipping 'tree/old.enc': already ends in '.enc'\n"
                              "clkbx: skipping 'tree/sub/fifo': not a regular file\n"
                              "clkbx: 1 file done, 5 skipped, 0 failed\n")
        self.assertEqual(sorted(os.listdir(self.path("tree"))),
                         ["dangling", "file", "file.enc", "folder-link", "link", "old.enc", "sub"])
        self.assertEqual(os.listdir(self.path("tree/sub")), ["fifo"])
        self.assertFalse(os.path.exists(self.path("outside.enc")))
        # A folder without --recursive is an error of its own.
        code, _, err = self.run_cli("-e", "-S", ".x", "-k", "key.txt", "tree")
        self.assertEqual((code, err), (1, "clkbx: 'tree' is a folder (--recursive goes into it)\n"))

    def test_key_read_once_from_standard_input(self):
        for name in ("a", "b"):
            self.write(name, data(ord(name), 3000))
        code, _, err = self.run_cli("-e", "-S", ".enc", "-k", "-", "a", "b", stdin=b"many keys\nsecond line\n")
        self.assertEqual((code, err), (0, "clkbx: 2 files done, 0 skipped, 0 failed\n"))
        self.assertEqual(self.read("a.enc"), self.single("-e", "a", "reference"))
        self.assertEqual(self.read("b.enc"), self.single("-e", "b", "reference"))
        code, _, err = self.run_cli("-d", "-k", "-", "a.enc", "a.back", stdin=b"many keys\n")
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(self.read("a.back"), self.read("a"))
        # Standard input that is one of the run's files is not read for the key.
        code, _, err = self.run_cli("-e", "-S", ".x", "-k", "-", "key.txt", shell_prefix="exec < key.txt")
        self.assertEqual(code, 1)
        self.assertIn("the key is not read from a file being processed", err)
        self.assertFalse(os.path.exists(self.path("key.txt.x")))
        code, _, err = self.run_cli("-e", "-k", "-", "-", "out")
        self.assertEqual(code, 2)
        self.assertIn("--key-file - reads the key from standard input, which is SOURCE", err)
        code, _, err = self.run_cli("-e", "-k", "-", "a", "a.none", stdin=b"")
        self.assertEqual((code, err), (1, "clkbx: no key on standard input\n"))


class DoubtfulDecrypts(ManyFilesTestCase):
    def test_each_output_that_does_not_look_decrypted_is_named_and_counted(self):
        text = b"The key of every file is the same, which the method asks for.\n" * 300
        self.write("right", text)
        self.write("other", text)
        self.write("other-key.txt", b"not the same\n")
        self.assertEqual(self.run_cli("-e", "-S", ".enc", "-k", "key.txt", "right")[0], 0)
        self.assertEqual(self.run_cli("-e", "-S", ".enc", "-k", "other-key.txt", "other")[0], 0)
        os.remove(self.path("right"))
        os.remove(self.path("other"))
        code, _, err = self.run_cli("-d", "-S", ".enc", "-k", "key.txt", "right.enc", "other.enc")
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "clkbx: 'other' does not look like a decrypted file: wrong key or method? "
                              "(method 5, the built-in default)\n"
                              "clkbx: 2 files done, 0 skipped, 0 failed; 1 does not look like a decrypted file\n")
        self.assertEqual(self.read("right"), text)

class WipeSource(ManyFilesTestCase):
    def test_a_good_output_wipes_the_source(self):
        content = data(9, 100000)
        self.write("diary", content)
        code, _, err = self.run_cli("-e", "--wipe-source", "-k", "key.txt", "diary", "diary.enc")
        self.assertEqual((code, err), (0, ""))
        self.assertFalse(os.path.exists(self.path("diary")))
        self.assertEqual(self.single("-d", "diary.enc", "diary.back"), content)
        # With --suffix over a tree.
        files = self.make_tree("tree")
        code, _, err = self.run_cli("-e", "-r", "-S", ".enc", "--wipe-source", "-k", "key.txt", "tree")
        self.assertEqual((code, err), (0, "clkbx: 5 files done, 0 skipped, 0 failed\n"))
        code, _, err = self.run_cli("-d", "-r", "-S", ".enc", "-k", "key.txt", "tree")
        self.assertEqual((code, err), (0, "clkbx: 5 files done, 0 skipped, 0 failed\n"))
        for name, content in files.items():
            self.assertEqual(self.read(os.path.join("tree", name)), content)

    def test_decrypting_wipes_nothing_since_a_wrong_key_cannot_be_told(self):
        # Decrypted with a wrong key, the noise encrypts back to the source
        # exactly: a read-back check cannot tell, so it is not offered.
        content = data(6, 50000)
        self.write("doc", content)
        encrypted = self.single("-e", "doc", "doc.enc")
        self.write("wrong.txt", b"WRONGKEY\n")
        self.make_tree("tree")
        self.assertEqual(self.run_cli("-e", "-r", "-S", ".enc", "-k", "key.txt", "tree")[0], 0)
        for args in (["doc.enc", "doc.out"], ["-S", ".enc", "doc.enc"], ["-r", "-S", ".enc", "tree"]):
            with self.subTest(args):
                code, out, err = self.run_cli("-d", "-k", "wrong.txt", "--wipe-source", *args)
                self.assertEqual((code, out), (2, ""))
                self.assertEqual(err, "clkbx: --wipe-source goes only with --encrypt: a wrong key cannot be told "
                                      "from the right one, and an encrypted SOURCE holds nothing secret "
                                      "(rm removes it)\nTry 'clkbx --help' for more information.\n")
        self.assertEqual(self.read("doc.enc"), encrypted)
        self.assertFalse(os.path.exists(self.path("doc.out")))
        self.assertEqual(len(os.listdir(self.path("tree"))), 2 * 3 + 1)  # a.txt, b, empty and theirs, sub

    def test_the_output_and_its_folder_are_forced_to_the_disk_before_the_source_is_touched(self):
        os.mkdir(self.path("out"))
        for failing, why in [("/out/report.enc", "its output 'out/report.enc' could not be forced to the disk"),
                             ("/out", "the folder of its output 'out/report.enc' could not be forced to the disk")]:
            with self.subTest(failing):
                self.write("report", data(3, 50000))
                env = shim_env("fail_fsync", CLKBX_FAIL_FSYNC_NAME=failing)
                code, _, err = self.run_cli("-e", "-f", "--wipe-source", "-k", "key.txt", "report", "out/report.enc",
                                            env=env)
                self.assertEqual((code, err), (1, "clkbx: 'report' was kept: %s: Input/output error\n" % why))
                self.assertEqual(self.read("report"), data(3, 50000))

    def test_an_output_that_fails_part_way_keeps_the_source(self):
        content = data(7, 300000)
        self.write("big", content)
        self.write("small", b"fits")
        code, _, err = self.run_cli("-e", "-S", ".enc", "--wipe-source", "-k", "key.txt", "small", "big",
                                    shell_prefix="ulimit -f 100")
        self.assertEqual(code, 1)
        self.assertIn("clkbx: error writing 'big.enc': File too large; 'big.enc' not written\n", err)
        self.assertTrue(err.endswith("clkbx: 1 file done, 0 skipped, 1 failed\n"), err)
        self.assertEqual(self.read("big"), content)
        self.assertEqual(sorted(os.listdir(self.dir)), ["big", "key.txt", "small.enc"])

    def test_an_output_that_cannot_be_read_back_or_a_source_that_cannot_be_wiped_is_kept(self):
        self.write("report", data(3, 50000))
        env = shim_env("fail_read", CLKBX_FAIL_READ_NAME="report.enc", CLKBX_FAIL_READ_AFTER="20000")
        code, _, err = self.run_cli("-e", "--wipe-source", "-k", "key.txt", "report", "report.enc", env=env)
        self.assertEqual(code, 1)
        self.assertEqual(err, "clkbx: 'report' was kept: reading it and its output back failed: "
                              "Input/output error\n")
        self.assertEqual(self.read("report"), data(3, 50000))
        self.assertEqual(self.single("-d", "report.enc", "back"), data(3, 50000))
        # A read-only source is not wiped: the wipe's own rule.
        os.chmod(self.path("report"), 0o444)
        code, _, err = self.run_cli("-e", "-f", "--wipe-source", "-k", "key.txt", "report", "report.enc")
        self.assertEqual((code, err), (1, "clkbx: 'report' was kept: it cannot be wiped: Is read-only\n"))
        self.assertTrue(os.path.exists(self.path("report")))

    def test_streams_are_usage_errors(self):
        self.write("a", b"x")
        os.mkfifo(self.path("fifo"))
        for args, message in [
            (["-e", "--wipe-source", "-k", "key.txt", "-", "out"], "--wipe-source cannot wipe standard input"),
            (["-e", "--wipe-source", "-k", "key.txt", "fifo", "out"], "--wipe-source wipes a file, and 'fifo'"),
            (["-e", "--wipe-source", "-k", "key.txt", "a", "-"], "--wipe-source reads DEST back"),
            (["-e", "--wipe-source", "-k", "key.txt", "a", "/dev/null"], "--wipe-source reads DEST back"),
        ]:
            with self.subTest(args):
                code, out, err = self.run_cli(*args)
                self.assertEqual((code, out), (2, ""), err)
                self.assertIn(message, err)
        self.assertEqual(self.read("a"), b"x")


class RunPlan(ManyFilesTestCase):
    """A run works out every file before it changes any."""

    def test_an_output_is_never_written_over_another_file_of_the_run(self):
        self.write("notes", b"the notes\n")
        theirs = data(2, 30000)
        self.write("notes.enc", theirs)  # a file of the user's, named in the same run
        code, _, err = self.run_cli("-e", "-S", ".enc", "--force", "-k", "key.txt", "notes", "notes.enc")
        self.assertEqual(code, 1)
        self.assertEqual(err, "clkbx: 'notes.enc' is a FILE of this run too; the output of 'notes' does not "
                              "replace it\nclkbx: 1 file done, 0 skipped, 1 failed\n")
        self.assertEqual(self.read("notes.enc"), theirs)
        self.assertEqual(self.read("notes"), b"the notes\n")
        self.assertEqual(self.single("-d", "notes.enc.enc", "back"), theirs)

    def test_a_file_under_two_names_of_a_run_is_encrypted_under_both_and_wiped_under_neither(self):
        content = data(8, 40000)
        os.mkdir(self.path("tree"))
        self.write("tree/a", content)
        os.link(self.path("tree/a"), self.path("tree/b"))
        self.write("tree/c", data(9, 1000))
        code, _, err = self.run_cli("-e", "-r", "-S", ".enc", "--wipe-source", "-k", "key.txt", "tree")
        self.assertEqual(code, 1)
        self.assertEqual(err, "clkbx: 'tree/a' was kept: it is also 'tree/b' in this run (one file under two "
                              "names), and is wiped under neither\n"
                              "clkbx: 'tree/b' was kept: it is also 'tree/a' in this run (one file under two "
                              "names), and is wiped under neither\n"
                              "clkbx: 1 file done, 0 skipped, 2 failed\n")
        self.assertEqual((self.read("tree/a"), self.read("tree/b")), (content, content))
        self.assertEqual(self.single("-d", "tree/a.enc", "a.back"), content)
        self.assertEqual(self.single("-d", "tree/b.enc", "b.back"), content)
        self.assertFalse(os.path.exists(self.path("tree/c")))
        self.assertEqual(self.single("-d", "tree/c.enc", "c.back"), data(9, 1000))


class SignalMidRun(ManyFilesTestCase):
    def test_a_signal_while_the_second_file_is_written_leaves_nothing_half_made(self):
        env = dict(os.environ, **shim_env("slow_read"))
        for name in ("a", "b", "c"):
            with open(self.path(name), "wb") as f:
                f.truncate(8 * MIB)
        process = subprocess.Popen([os.path.abspath(E2ETestCase.program), "-e", "-S", ".enc", "-k", "key.txt",
                                    "a", "b", "c"], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        # Whatever ends the test (a failure, a skip), the run does not outlive it.
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        deadline = time.monotonic() + 60
        # The first output is in place and the second one is being written, unnamed.
        while not (os.path.exists(self.path("a.enc")) and writes_unnamed_output([process.pid], self.dir)):
            self.assertIsNone(process.poll(), "the run ended before it could be stopped")
            self.assertLess(time.monotonic(), deadline, "the second file was never begun")
            time.sleep(0.02)
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=30), -signal.SIGTERM)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a", "a.enc", "b", "c", "key.txt"])
        self.assertEqual(os.path.getsize(self.path("a.enc")), 8 * MIB)


class FullFileSystem(ManyFilesTestCase):
    """A small loop-mounted file system that the outputs fill."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("mounting a loop image needs root")
        handle, self.image = tempfile.mkstemp(prefix="clkbx-disk-", suffix=".img")
        os.close(handle)
        self.addCleanup(os.unlink, self.image)
        os.truncate(self.image, 8 * MIB)
        os.mkdir(self.path("disk"))
        for command in (["mkfs.ext4", "-q", "-F", "-m", "0", self.image],
                        ["mount", "-o", "loop", self.image, self.path("disk")]):
            result = subprocess.run(command, capture_output=True, text=True)
            if result.returncode != 0:
                self.skipTest("cannot mount a loop image here (%s: %s)" % (command[0], result.stderr.strip()))
        self.addCleanup(subprocess.run, ["umount", self.path("disk")], capture_output=True)

    def test_the_source_stays_when_its_output_does_not_fit(self):
        big = data(11, 4 * MIB)
        self.write("disk/big", big)
        self.write("disk/small", data(12, 1000))
        code, _, err = self.run_cli("-e", "-S", ".enc", "--wipe-source", "-k", "key.txt", "disk/big", "disk/small")
        self.assertEqual(code, 1, err)
        self.assertIn("clkbx: error writing 'disk/big.enc': No space left on device; 'disk/big.enc' not written\n",
                      err)
        self.assertTrue(err.endswith("clkbx: 1 file done, 0 skipped, 1 failed\n"), err)
        self.assertEqual(self.read("disk/big"), big)
        self.assertEqual(sorted(os.listdir(self.path("disk"))), ["big", "lost+found", "small.enc"])


class PowerCut(ManyFilesTestCase):
    """An ext4 image copied while it is mounted, right after a run: the disk
    as a power cut at that moment would leave it."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest("mounting a loop image needs root")
        handle, self.image = tempfile.mkstemp(prefix="clkbx-disk-", suffix=".img")
        os.close(handle)
        self.addCleanup(os.unlink, self.image)
        os.truncate(self.image, 64 * MIB)
        os.mkdir(self.path("disk"))
        for command in (["mkfs.ext4", "-q", "-F", self.image], ["mount", "-o", "loop", self.image, self.path("disk")]):
            result = subprocess.run(command, capture_output=True, text=True)
            if result.returncode != 0:
                self.skipTest("cannot mount a loop image here (%s: %s)" % (command[0], result.stderr.strip()))
        self.addCleanup(subprocess.run, ["umount", self.path("disk")], capture_output=True)

    def cut_power(self):
        """Mounts a copy of the image as it is now on the device; its folder."""
        copy = self.image + ".cut"
        shutil.copyfile(self.image, copy)
        self.addCleanup(os.unlink, copy)
        os.mkdir(self.path("after"))
        result = subprocess.run(["mount", "-o", "loop", copy, self.path("after")], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.addCleanup(subprocess.run, ["umount", self.path("after")], capture_output=True)
        return "after"

    def test_the_output_is_on_the_disk_before_the_source_is_wiped(self):
        content = os.urandom(8 * MIB)
        with open(self.path("disk/src.bin"), "wb") as f:
            f.write(content)
            os.fsync(f.fileno())  # the source has long been on the disk
        descriptor = os.open(self.path("disk"), os.O_RDONLY)
        os.fsync(descriptor)
        os.close(descriptor)
        code, _, err = self.run_cli("-e", "--wipe-source", "-k", "key.txt", "disk/src.bin", "disk/out.enc")
        self.assertEqual((code, err), (0, ""))
        after = self.cut_power()
        # The output whole, and the source intact or wiped: never neither.
        self.assertEqual(os.path.getsize(self.path(after + "/out.enc")), len(content))
        self.assertEqual(self.single("-d", after + "/out.enc", "back"), content)
        if os.path.exists(self.path(after + "/src.bin")):
            left = self.read(after + "/src.bin")
            self.assertTrue(left == content or left == bytes([left[0]]) * len(content), "the source half wiped")


class InATerminal(E2ETestCase):
    def test_the_key_is_asked_once_for_the_whole_run(self):
        for name in ("a", "b", "c"):
            self.write_file(name, data(ord(name), 5000))
        self.tmux.start("-e", "-S", ".enc", "a", "b", "c")
        self.tmux.wait_for("Key:")
        self.tmux.type("typed key")
        self.tmux.keys("Enter")
        self.tmux.wait_for("The same key again:")
        self.tmux.type("typed key")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)
        screen = self.tmux.screen()
        self.assertEqual((screen.count("Key:"), screen.count("The same key again:")), (1, 1), screen)
        self.assertIn("clkbx: 3 files done, 0 skipped, 0 failed", screen)
        # Decrypting asks once, without the confirmation.
        self.tmux.shell("clear")
        self.tmux.wait_for(lambda s: "[exit" not in s, what="a cleared screen")
        self.tmux.start("-d", "-S", ".enc", "-f", "a.enc", "b.enc", "c.enc")
        self.tmux.wait_for("Key:")
        self.tmux.type("typed key")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)
        screen = self.tmux.screen()
        self.assertEqual((screen.count("Key:"), screen.count("The same key again:")), (1, 0), screen)
        self.assertEqual(self.read_file("b"), data(ord("b"), 5000))

class ProgressOfARun(E2ETestCase):
    def test_the_progress_line_shows_which_file_of_how_many(self):
        preload = shim_prefix("slow_read")
        for name in ("a", "b", "c"):
            with open(self.path(name), "wb") as f:
                f.truncate(16 * MIB)
        self.write_file("key.txt", b"k\n")
        self.tmux.start("-e", "-S", ".enc", "-k", "key.txt", "a", "b", "c", env=preload)
        screen = self.tmux.wait_for(lambda s: "file 2 of 3" in s, timeout=60, what="the second file's progress")
        self.assertRegex(screen, r"clkbx: encrypting file 2 of 3, \d+%")
        self.assertEqual(self.tmux.wait_exit(timeout=60), 0)
        self.assertIn("clkbx: 3 files done, 0 skipped, 0 failed", self.tmux.screen())
        self.assertNotIn("file 3 of 3", self.tmux.screen(), "the line is wiped at the end")


if __name__ == "__main__":
    main()
