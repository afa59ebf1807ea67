"""Streams and modes of the command line: "-" for standard input and output,
pipes, fifos, /dev/stdout and links to them, each giving the bytes the
file-to-file command writes; a stream destination written into, never
replaced; a reader that goes away; ciphertext refused onto a terminal; and
the permission bits of a new or replaced output."""

import os
import signal
import stat
import subprocess

from tmux_driver import E2ETestCase, ScratchDirTestCase, main, sample, shim_path

KEY = ["-m", "5", "-k", "key.txt"]


class Streams(ScratchDirTestCase):
    """Runs without a controlling terminal, through bash for the pipes."""

    prefix = "clkbx-streams-"

    def setUp(self):
        super().setUp()
        self.program = os.path.abspath(E2ETestCase.program)
        self.plain = sample(200000)
        self.write("plain.bin", self.plain)
        self.write("key.txt", b"secret\n")
        self.assertEqual(self.run_cli("-e", *KEY, "plain.bin", "ref.enc")[0], 0)
        self.cipher = self.read("ref.enc")

    def run_cli(self, *args, stdin=b""):
        result = subprocess.run([self.program] + list(args), cwd=self.dir, input=stdin, capture_output=True,
                                timeout=60, start_new_session=True)
        return result.returncode, result.stdout, result.stderr.decode("latin-1")

    def shell(self, script):
        """Runs a bash script with $P the program; its status and standard error."""
        result = subprocess.run(["/bin/bash", "-c", script], cwd=self.dir, capture_output=True, timeout=60,
                                start_new_session=True, stdin=subprocess.DEVNULL, env=dict(os.environ, P=self.program))
        return result.returncode, result.stderr.decode("latin-1")

    def test_round_trips_through_streams_give_the_file_to_file_bytes(self):
        os.mkfifo(self.path("fifo"))
        os.symlink("fifo", self.path("link-to-fifo"))
        os.symlink("/proc/self/fd/1", self.path("link-to-stdout"))
        k = " ".join(KEY)
        for script, out, expected in [
            ("cat plain.bin | $P -e %s - - > out" % k, "out", self.cipher),
            ("$P -e %s <(cat plain.bin) out" % k, "out", self.cipher),
            ("cat plain.bin | $P -e %s /dev/stdin out" % k, "out", self.cipher),
            # The writer comes late: the fifo is not taken to be empty meanwhile.
            ("(sleep 0.5; cat plain.bin > fifo) & $P -e %s fifo out" % k, "out", self.cipher),
            ("cat fifo > out & $P -e %s plain.bin fifo; s=$?; wait; exit $s" % k, "out", self.cipher),
            ("cat fifo > out & $P -e %s plain.bin link-to-fifo; s=$?; wait; exit $s" % k, "out", self.cipher),
            ("$P -e %s plain.bin /dev/stdout | cat > out" % k, "out", self.cipher),
            ("$P -e -f %s plain.bin link-to-stdout | cat > out" % k, "out", self.cipher),
            ("$P -d %s - - < ref.enc | cat > out" % k, "out", self.plain),
            ("cat ref.enc | $P -d %s - /dev/stdout > out" % k, "out", self.plain),
        ]:
            with self.subTest(script):
                if os.path.exists(self.path(out)):
                    os.unlink(self.path(out))
                self.assertEqual(self.shell(script), (0, ""))
                self.assertEqual(self.read(out), expected)
        # Written into, never replaced: the links and the fifo are as they were.
        self.assertEqual(os.readlink(self.path("link-to-fifo")), "fifo")
        self.assertEqual(os.readlink(self.path("link-to-stdout")), "/proc/self/fd/1")
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("fifo")).st_mode))
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["fifo", "key.txt", "link-to-fifo", "link-to-stdout", "out", "plain.bin", "ref.enc"])

    def test_a_large_file_into_standard_output_lands_where_the_output_stands(self):
        # A file of several chunks goes out on two threads at places: into a
        # redirection, those places start where its position stands, and one
        # opened for appending is written in order at its end.
        big = sample(3000000)
        self.write("big.bin", big)
        self.assertEqual(self.run_cli("-e", *KEY, "big.bin", "big.enc")[0], 0)
        cipher = self.read("big.enc")
        k = " ".join(KEY)
        for script, expected in [
            ("{ printf head; $P -e %s big.bin -; printf tail; } > out" % k, b"head" + cipher + b"tail"),
            ("printf old > out; { $P -e %s big.bin -; printf tail; } >> out" % k, b"old" + cipher + b"tail"),
            ("$P -e %s big.bin - | cat > out" % k, cipher),
        ]:
            with self.subTest(script):
                self.assertEqual(self.shell(script), (0, ""))
                self.assertEqual(self.read("out"), expected)

    def test_stats_of_standard_input_and_of_a_pipe_match_the_files(self):
        code, by_file, _ = self.run_cli("-s", "--json", "plain.bin")
        self.assertEqual(code, 0)
        counts = by_file.split(b'"characters"')[1]
        code, by_input, err = self.run_cli("-s", "--json", "-", stdin=self.plain)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(by_input.split(b'"characters"')[1], counts)
        result = subprocess.run(["/bin/bash", "-c", '"$P" -s --json <(cat plain.bin)'], cwd=self.dir,
                                capture_output=True, timeout=60, env=dict(os.environ, P=self.program))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.split(b'"characters"')[1], counts)

    def test_invocations_with_streams_and_their_exit_statuses(self):
        big = sample(4 << 20)
        self.write("big.bin", big)
        os.mkfifo(self.path("fifo"))
        for script, status, message in [
            # The key cannot come from the data, and no terminal is there to ask.
            ("cat plain.bin | $P -e -m 5 - out", 2,
             "clkbx: with standard input as SOURCE the key needs --key-file, --key-slot or a terminal\n"
             "Try 'clkbx --help' for more information.\n"),
            ("$P -e %s plain.bin /dev/null" % " ".join(KEY), 0, ""),
            # The reader went away: the program ends quietly by SIGPIPE, as cat
            # does (128 + 13); with the signal ignored from the start, as
            # other tools, it reports the failed write.
            ("$P -e %s big.bin - | head -c 10 > /dev/null; exit ${PIPESTATUS[0]}" % " ".join(KEY), 141, ""),
            ("head -c 10 fifo > /dev/null & $P -e %s big.bin fifo; s=$?; wait; exit $s" % " ".join(KEY), 141, ""),
            ("trap '' PIPE; $P -e %s big.bin - | head -c 10 > /dev/null; exit ${PIPESTATUS[0]}" % " ".join(KEY), 1,
             "clkbx: error writing standard output: Broken pipe; what went to standard output is incomplete\n"),
            # Results on standard output: a failed write names its cause.
            ("$P -s plain.bin > /dev/full", 1, "clkbx: error writing standard output: No space left on device\n"),
            ("$P -s plain.bin >&-", 1, "clkbx: error writing standard output: Bad file descriptor\n"),
            ("$P -h >&-", 1, "clkbx: error writing standard output: Bad file descriptor\n"),
            ("trap '' PIPE; $P -s big.bin big.bin big.bin | head -c 10 > /dev/null; exit ${PIPESTATUS[0]}", 1,
             "clkbx: error writing standard output: Broken pipe\n"),
            ("$P -d %s ref.enc - >> ref.enc" % " ".join(KEY), 1,
             "clkbx: standard output is the same file as 'ref.enc'\n"),
            ("$P -e %s missing -" % " ".join(KEY), 1, "clkbx: cannot open 'missing': No such file or directory\n"),
            # The key is never read from the data: a key file that is the source by another name.
            ("cat plain.bin | $P -e -m 5 -k /dev/stdin - out", 1,
             "clkbx: the key file '/dev/stdin' is standard input; the key is not read from a file being processed\n"),
            ("$P -e -m 5 -k ./plain.bin plain.bin out", 1,
             "clkbx: the key file './plain.bin' is 'plain.bin'; the key is not read from a file being processed\n"),
            # A standard stream closed at the start is not taken for /dev/null.
            ("$P -e %s plain.bin - >&-" % " ".join(KEY), 1, "clkbx: cannot open standard output: Bad file descriptor\n"),
            ("$P -e %s - out <&-" % " ".join(KEY), 1, "clkbx: cannot open standard input: Bad file descriptor\n"),
        ]:
            with self.subTest(script):
                self.assertEqual(self.shell(script), (status, message))
        self.assertFalse(os.path.exists(self.path("out")))
        self.assertEqual(self.read("ref.enc"), self.cipher)

    def test_statistics_into_a_pipe_already_closed_end_by_sigpipe_or_name_the_cause(self):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            for ignore, status, message in [(False, -13, ""), (True, 1, "clkbx: error writing standard output: Broken pipe\n")]:
                with self.subTest(ignore=ignore):
                    def child():
                        if ignore:
                            signal.signal(signal.SIGPIPE, signal.SIG_IGN)
                    result = subprocess.run([self.program, "-s", "plain.bin"], cwd=self.dir, stdout=writer,
                                            stderr=subprocess.PIPE, timeout=60, preexec_fn=child)
                    self.assertEqual((result.returncode, result.stderr.decode()), (status, message))
        finally:
            os.close(writer)

    def test_a_pipe_at_both_ends_and_a_file_standard_output_also_reaches(self):
        os.mkfifo(self.path("ff"))
        os.symlink("ff", self.path("link-to-ff"))
        k = " ".join(KEY)
        longer = b"x" * (len(self.cipher) + 5000)  # written in place, its tail would stay
        for script, status, message in [
            # The same pipe or fifo at both ends: refused at once, not a wait for ever.
            ("cat plain.bin | $P -e %s - /dev/stdin" % k, 1, "clkbx: '/dev/stdin' is the same pipe as standard input\n"),
            ("$P -e %s ff ff" % k, 1, "clkbx: 'ff' is the same pipe as 'ff'\n"),
            ("$P -e %s link-to-ff ff" % k, 1, "clkbx: 'ff' is the same pipe as 'link-to-ff'\n"),
            # A file named as a file is a file, whatever standard output has open.
            ("$P -e %s plain.bin ex.enc 1<>ex.enc" % k, 1,
             "clkbx: cannot create 'ex.enc': File exists (--force replaces it)\n"),
            ("$P -e %s plain.bin ex.enc >> ex.enc" % k, 1,
             "clkbx: cannot create 'ex.enc': File exists (--force replaces it)\n"),
        ]:
            with self.subTest(script):
                self.write("ex.enc", longer)
                self.assertEqual(self.shell("timeout 20 bash -c '%s'" % script.replace("'", "'\\''")),
                                 (status, message))
                self.assertEqual(self.read("ex.enc"), longer)
        # With --force it is replaced whole, through a temporary, not written into.
        before = os.stat(self.path("ex.enc")).st_ino
        self.assertEqual(self.shell("$P -e -f %s plain.bin ex.enc 1<>ex.enc" % k), (0, ""))
        self.assertEqual(self.read("ex.enc"), self.cipher)
        self.assertNotEqual(os.stat(self.path("ex.enc")).st_ino, before)
        self.assertTrue(stat.S_ISFIFO(os.lstat(self.path("ff")).st_mode))

    def test_a_failed_write_ends_the_run_while_the_pipe_source_stays_open(self):
        # The writer of the pipe never closes it: a reader thread waiting on
        # it would keep the run from ending after the failure. One chunk
        # (256 KiB) and a little more: the first write comes once a chunk is read.
        process = subprocess.Popen([self.program, "-e", *KEY, "-", "/dev/full"], cwd=self.dir, stdin=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True)
        try:
            process.stdin.write(sample((1 << 18) + 100))
            process.stdin.flush()
            self.assertEqual(process.wait(timeout=20), 1)
            self.assertEqual(process.stderr.read().decode(), "clkbx: error writing '/dev/full': No space left on device; "
                             "what went to '/dev/full' is incomplete\n")
        finally:
            process.kill()
            process.stdin.close()
            process.stderr.close()
            process.wait()

    def test_a_new_output_takes_the_source_mode_less_the_umask(self):
        for umask in ("022", "077"):
            for mode in (0o600, 0o640, 0o644):
                with self.subTest(umask=umask, mode=oct(mode)):
                    os.chmod(self.path("plain.bin"), mode)
                    for name in ("out", "piped"):
                        if os.path.exists(self.path(name)):
                            os.unlink(self.path(name))
                    script = "umask %s && $P -e %s plain.bin out && cat plain.bin | $P -e %s - piped" % (
                        umask, " ".join(KEY), " ".join(KEY))
                    self.assertEqual(self.shell(script), (0, ""))
                    self.assertEqual(stat.S_IMODE(os.stat(self.path("out")).st_mode), mode & ~int(umask, 8))
                    # A stream has no bits of its own: 0666 less the umask.
                    self.assertEqual(stat.S_IMODE(os.stat(self.path("piped")).st_mode), 0o666 & ~int(umask, 8))
        # A replaced destination keeps its own bits.
        os.chmod(self.path("plain.bin"), 0o644)
        os.chmod(self.path("out"), 0o600)
        self.assertEqual(self.shell("umask 022 && $P -e -f %s plain.bin out" % " ".join(KEY)), (0, ""))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("out")).st_mode), 0o600)


class StreamsOnATerminal(E2ETestCase):
    def test_progress_line_of_a_stream_shows_bytes_and_rate(self):
        path = shim_path("slow_read")
        with open(self.path("big"), "wb") as f:
            f.truncate(8 << 20)  # read from the pipe 64 KiB at a time, 40 ms each
        self.write_file("key.txt", b"k\n")
        preload = "LD_PRELOAD='%s' ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0" % path
        self.tmux.start("-e", "-k", "key.txt", "-", "big.enc", env="cat big | " + preload)
        screen = self.tmux.wait_for(lambda s: "MiB/s" in s, what="the progress line")
        self.assertRegex(screen, r"clkbx: encrypting \d+\.\d MiB, \d+\.\d MiB/s")
        self.assertNotIn("%", screen)
        self.assertEqual(self.tmux.wait_exit(timeout=30), 0)
        self.assertNotIn("MiB", self.tmux.screen(), "the line is wiped at the end")
        self.assertEqual(os.path.getsize(self.path("big.enc")), 8 << 20)

    def run_to_end(self, *args):
        self.tmux.shell("clear")
        self.tmux.wait_for(lambda s: "[exit" not in s, what="a cleared screen")
        self.tmux.start(*args)
        return self.tmux.wait_exit()

    def test_ciphertext_is_refused_onto_the_terminal_and_plaintext_may_go_there(self):
        self.write_file("plain.txt", b"hello, terminal\n")
        self.write_file("key.txt", b"secret\n")
        self.assertEqual(self.run_to_end("-e", "-m", "5", "-k", "key.txt", "plain.txt", "-"), 2)
        self.assertIn("clkbx: standard output is a terminal; encrypted output is not written to one",
                      self.tmux.screen())
        self.assertEqual(self.run_to_end("-e", "-m", "5", "-k", "key.txt", "plain.txt", "cipher"), 0)
        self.assertEqual(self.run_to_end("-d", "-m", "5", "-k", "key.txt", "cipher", "/dev/stdout"), 0)
        self.assertIn("hello, terminal", self.tmux.screen())

    def test_key_of_a_standard_input_source_is_asked_on_the_terminal(self):
        # Through a pipe, and from a file put on standard input (which is the
        # data then, not a key).
        self.write_file("plain.txt", b"piped data\n")
        for out, env, redirect in (("out1", "cat plain.txt |", ""), ("out2", "", "< plain.txt")):
            with self.subTest(out):
                self.tmux.shell("clear")
                self.tmux.wait_for(lambda s: "[exit" not in s, what="a cleared screen")
                self.tmux.start("-e", "-m", "1", "-", out, env=env, redirect=redirect)
                self.tmux.wait_for("Key:")
                self.tmux.type("k")
                self.tmux.keys("Enter")
                self.tmux.wait_for("The same key again:")
                self.tmux.type("k")
                self.tmux.keys("Enter")
                self.assertEqual(self.tmux.wait_exit(), 0)
                self.assertEqual(self.read_file(out), bytes(b ^ ord("k") for b in b"piped data\n"))

if __name__ == "__main__":
    main()
