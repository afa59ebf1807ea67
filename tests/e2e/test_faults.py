"""Encrypt and Decrypt under faults, in both faces: a read error part-way
through the source, reads that come back short, closed standard streams, a
full disk and a read-only file system, and signals that end the program
mid-run. The output is complete or absent: the old destination stays as it
was, and no temporary is left, SIGKILL included (the output has no name
until it is complete)."""

import glob
import os
import signal
import subprocess
import time

from tmux_driver import (E2ETestCase, MENU_TITLES, ScratchDirTestCase, main, sample, shim_env, shim_prefix,
                         writes_unnamed_output, xor_blocks)

def temporaries(directory):
    return glob.glob(os.path.join(directory, ".clkbx-*.tmp"))


class CommandLineFaults(ScratchDirTestCase):
    prefix = "clkbx-faults-"

    def setUp(self):
        super().setUp()
        self.write("key.txt", b"secret\n")

    def env(self, preload=None, **extra):
        env = dict(os.environ)
        if preload:
            env.update(shim_env(preload))
        env.update(extra)
        return env

    def run_cli(self, *args, preload=None, stdin=b"", shell=None, **extra):
        program = os.path.abspath(E2ETestCase.program)
        command = [program] + list(args)
        if shell:  # a shell line around the program, for redirections: "$@" is the program and its arguments
            command = ["/bin/bash", "-c", shell, "bash"] + command
        result = subprocess.run(command, cwd=self.dir, input=stdin, capture_output=True, timeout=120,
                                env=self.env(preload, **extra), start_new_session=True)
        return result.returncode, result.stderr.decode("latin-1")

    def test_read_error_part_way_fails_both_commands_and_writes_nothing(self):
        self.write("big", sample(3 << 20))
        self.write("old", b"old contents")
        # Once: the read that fails is the only one, and the next read of the
        # same place would pass; it is a read error all the same.
        for once in ({}, {"CLKBX_FAIL_ONCE": "1"}):
            fault = dict(once, CLKBX_FAIL_READ_NAME="/big", CLKBX_FAIL_READ_AFTER=str(1500000))
            for args in (["--key-file", "key.txt", "big", "new"], ["--force", "--key-file", "key.txt", "big", "old"]):
                with self.subTest(args, **once):
                    code, err = self.run_cli("--encrypt", *args, preload="fail_read", **fault)
                    self.assertEqual(code, 1, err)
                    self.assertIn("clkbx: error reading 'big': Input/output error", err)
            self.assertFalse(os.path.exists(self.path("new")))
            self.assertEqual(self.read("old"), b"old contents")
            self.assertEqual(temporaries(self.dir), [])
            code, err = self.run_cli("--stats", "big", preload="fail_read", **fault)
            self.assertEqual((code, err), (1, "clkbx: error reading 'big': Input/output error\n"), once)

    def test_reads_that_come_back_short_give_the_exact_output(self):
        # A small file is read in turn, a large one at places on two threads.
        for size in (100000, 3000000):
            with self.subTest(size=size):
                plain = sample(size)
                self.write("plain", plain)
                self.assertEqual(self.run_cli("--encrypt", "--force", "--method", "1", "--key-file", "key.txt",
                                              "plain", "out", preload="short_read"), (0, ""))
                self.assertEqual(self.read("out"), xor_blocks(plain, b"secret"))

    def test_closed_or_named_standard_input_never_gives_the_key(self):
        plain = sample(5000)
        self.write("plain", plain)
        self.write("old", b"old\n")
        cases = [
            ('exec "$@" <&-', ["plain", "out"], "clkbx: no key on standard input"),
            ('exec "$@" < plain', ["plain", "out"], "clkbx: standard input is 'plain'"),
            ('exec "$@" < old', ["--force", "plain", "old"], "clkbx: standard input is 'old'"),
        ]
        for shell, args, message in cases:
            with self.subTest(shell):
                code, err = self.run_cli("--encrypt", "--method", "1", *args, shell=shell)
                self.assertEqual(code, 1, err)
                self.assertIn(message, err)
        self.assertFalse(os.path.exists(self.path("out")))
        self.assertEqual(self.read("old"), b"old\n")
        # With standard error closed, a message has nowhere to go but is not written into a file.
        code, _ = self.run_cli("--encrypt", "--key-file", "missing", "plain", "out2", shell='exec "$@" 2>&-')
        self.assertEqual(code, 1)
        self.assertFalse(os.path.exists(self.path("out2")))

    def test_read_only_destination_is_refused_even_with_force(self):
        self.write("plain", sample(3000))
        self.write("old", b"old contents")
        os.chmod(self.path("old"), 0o444)
        code, err = self.run_cli("--encrypt", "--force", "--key-file", "key.txt", "plain", "old")
        self.assertEqual((code, err), (1, "clkbx: cannot create 'old': Is read-only\n"))
        self.assertEqual(self.read("old"), b"old contents")
        self.assertEqual(temporaries(self.dir), [])

    def mount_small(self, name, options):
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs root")
        point = self.path(name)
        os.mkdir(point)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "clkbx-test", point], capture_output=True)
        if result.returncode != 0:
            self.skipTest("cannot mount a small file system here: %s" % result.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", "-l", point], capture_output=True)
        return point

    def test_full_disk_and_read_only_file_system(self):
        self.write("plain", sample(2 << 20))
        small = self.mount_small("small", "size=1m")
        with open(os.path.join(small, "old"), "wb") as f:
            f.write(b"old contents")
        code, err = self.run_cli("--encrypt", "--force", "--key-file", "key.txt", "plain", "small/old")
        self.assertEqual(code, 1)
        self.assertIn("clkbx: error writing 'small/old': No space left on device", err)
        with open(os.path.join(small, "old"), "rb") as f:
            self.assertEqual(f.read(), b"old contents")
        self.assertEqual(temporaries(small), [])

        frozen = self.mount_small("frozen", "size=1m,ro")
        code, err = self.run_cli("--encrypt", "--key-file", "key.txt", "plain", "frozen/new")
        self.assertEqual(code, 1)
        self.assertIn("clkbx: cannot create a temporary file beside 'frozen/new': Read-only file system", err)

    def start_slow_run(self):
        program = os.path.abspath(E2ETestCase.program)
        process = subprocess.Popen([program, "--encrypt", "--force", "--key-file", "key.txt", "big", "old"],
                                   cwd=self.dir, env=self.env("slow_read"), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        # Whatever ends the test (a failure, a skip), the run does not outlive it.
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        deadline = time.time() + 30
        while not writes_unnamed_output([process.pid], self.dir) and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(writes_unnamed_output([process.pid], self.dir), "the output is being written")
        self.assertEqual(temporaries(self.dir), [], "and has no name")
        time.sleep(0.3)  # well into the run
        return process

    def test_signals_mid_encrypt_leave_the_old_destination(self):
        with open(self.path("big"), "wb") as f:
            f.truncate(48 << 20)  # 48 reads of 1 MiB, 40 ms each
        self.write("old", b"old contents")
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1, signal.SIGALRM, signal.SIGINT):
            with self.subTest(signal=number):
                process = self.start_slow_run()
                process.send_signal(number)
                self.assertEqual(process.wait(timeout=30), -number)
                self.assertEqual(self.read("old"), b"old contents")
                self.assertEqual(temporaries(self.dir), [])
        # Nothing can catch SIGKILL, and nothing is left: the output had no name.
        process = self.start_slow_run()
        process.kill()
        process.wait(timeout=30)
        self.assertEqual(self.read("old"), b"old contents")
        self.assertEqual(sorted(os.listdir(self.dir)), ["big", "key.txt", "old"])


class FullScreenFaults(E2ETestCase):
    def test_read_error_shows_the_box_and_writes_nothing(self):
        self.write_file("BIG.TXT", sample(3 << 20))
        self.write_file("OLD.ENC", b"old contents")
        self.start_to_menu(env=shim_prefix("fail_read", CLKBX_FAIL_READ_NAME="/BIG.TXT",
                                             CLKBX_FAIL_READ_AFTER=1500000))
        self.encrypt_by_name("BIG.TXT", "OLD.ENC")
        self.tmux.wait_for("OK to erase")
        self.tmux.keys("y")
        self.wait_for_all("Couldn't Read File", "Could not read the input file")
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Couldn't Read" not in s, what="the menu again")
        self.quit()
        self.assertEqual(self.read_file("OLD.ENC"), b"old contents")
        self.assertEqual(temporaries(self.tmux.workdir), [])

    def test_link_put_at_the_destination_during_the_question_is_not_followed(self):
        self.write_file("PLAIN.TXT", sample(3000))
        self.write_file("OLD.ENC", b"old contents")
        self.write_file("victim", b"keep")
        self.start_to_menu(env="")
        self.encrypt_by_name("PLAIN.TXT", "OLD.ENC")
        self.tmux.wait_for("OK to erase")
        os.remove(self.path("OLD.ENC"))
        os.symlink("victim", self.path("OLD.ENC"))
        self.tmux.keys("y")
        self.tmux.wait_for("Unable to create")
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing" not in s, what="the menu again")
        self.quit()
        self.assertEqual(self.read_file("victim"), b"keep")
        self.assertTrue(os.path.islink(self.path("OLD.ENC")))
        self.assertEqual(temporaries(self.tmux.workdir), [])

    def test_signals_mid_encrypt_leave_the_old_destination_and_the_terminal(self):
        if os.geteuid() != 0:
            # Skipped before a program is left running in the session.
            self.skipTest("seeing the output being written needs root")
        with open(self.path("BIG.TXT"), "wb") as f:
            f.truncate(200 << 20)  # 200 reads of 1 MiB, 40 ms each
        self.write_file("OLD.ENC", b"old contents")
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1):
            with self.subTest(signal=number):
                self.start_to_menu(env=shim_prefix("slow_read"))
                self.encrypt_by_name("BIG.TXT", "OLD.ENC")
                self.tmux.wait_for("OK to erase")
                self.tmux.keys("y")
                self.tmux.wait_for(lambda s: writes_unnamed_output(self.tmux.program_pids(), self.tmux.workdir),
                                   what="the output being written")
                time.sleep(0.3)
                self.tmux.signal_program(number)
                self.assertNotEqual(self.tmux.wait_exit(timeout=30), 0)
                self.assertFalse(self.tmux.alternate_screen(), "the terminal is given back")
                self.assertEqual(self.read_file("OLD.ENC"), b"old contents")
                self.assertEqual(temporaries(self.tmux.workdir), [])
                self.tmux.shell("clear")
                self.tmux.wait_for(lambda s: "[exit" not in s, what="a cleared screen")


class WipeWithClosedStandardError(E2ETestCase):
    def test_refusal_is_not_written_into_the_file_kept(self):
        self.write_file("keep", b"x" * 100)
        self.tmux.start("--wipe", "keep", redirect="2>&-")
        self.tmux.wait_for("[y/N]")
        self.tmux.type("n")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 1)
        self.assertEqual(self.read_file("keep"), b"x" * 100)


if __name__ == "__main__":
    main()
