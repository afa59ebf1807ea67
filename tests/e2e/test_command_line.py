"""The command-line face of the real executable: --help, --version and usage
errors, encrypt and decrypt (round trips, refusals, a file-size limit), the
statistics, and the wipe. Plain runs without a terminal; the key prompt, the
wipe's question, the progress line and the agreement with the full-screen
Encrypt run in tmux."""

import json
import os
import re
import subprocess
import time

from tmux_driver import (E2ETestCase, MENU_TITLES, PRESS_ANY_KEY, ScratchDirTestCase, config_image, main, prose,
                         sample, shim_path, shim_prefix, xor_blocks)

USAGE_HINT = "Try 'clkbx --help' for more information.\n"


class CommandLine(ScratchDirTestCase):
    """Runs without a terminal: no controlling terminal, standard input empty unless given."""

    prefix = "clkbx-cli-"

    def setUp(self):
        super().setUp()
        self.write("key.txt", b"secret\n")

    def run_cli(self, *args, stdin=b"", shell_prefix=None, wrapper=(), env=None):
        command = list(wrapper) + [os.path.abspath(E2ETestCase.program)] + list(args)
        if shell_prefix:
            command = ["/bin/bash", "-c", shell_prefix + ' && exec "$@"', "bash"] + command
        result = subprocess.run(command, cwd=self.dir, input=stdin, capture_output=True, timeout=60,
                                start_new_session=True, env=None if env is None else dict(os.environ, **env))
        return result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1")

    def assert_refused(self, args, status, message, stdin=b""):
        code, out, err = self.run_cli(*args, stdin=stdin)
        self.assertEqual((code, out), (status, ""), err)
        self.assertIn(message, err)
        self.assertTrue(err.startswith("clkbx: "), err)
        return err

    # ---- help, version, usage ----
    def test_help_version_and_usage_errors(self):
        code, out, err = self.run_cli("--help")
        self.assertEqual((code, err), (0, ""))
        self.assertTrue(out.startswith("Usage: clkbx [CONFIG-FILE]"), out)
        for option in ("--encrypt", "--decrypt", "--stats", "--wipe", "--method", "--key-slot", "--key-file",
                       "--config", "--force", "--quiet", "--json", "--yes"):
            self.assertIn(option, out)
        self.assertEqual(self.run_cli("--version"), (0, "clkbx 1.1\n", ""))
        for args, message in [
            (["--nonsense"], "clkbx: unknown option '--nonsense'\n"),
            (["--encrypt", "only-one"], "clkbx: --encrypt needs SOURCE and DEST\n"),
            (["--encrypt", "--method", "7", "a", "b"], "clkbx: --method takes a number from 1 to 5, not '7'\n"),
            (["--stats", "--method", "1", "a"], "clkbx: option --method goes only with --encrypt and --decrypt\n"),
            (["--decrypt", "--key-file", "k", "--key-file", "k", "a", "b"], "clkbx: option --key-file given twice\n"),
            (["--encrypt", "--key-slot", "1", "--key-file", "key.txt", "plain", "out"],
             "clkbx: --key-slot and --key-file cannot be used together\n"),
        ]:
            with self.subTest(args):
                self.assertEqual(self.run_cli(*args), (2, "", message + USAGE_HINT))
        self.assertEqual(os.listdir(self.dir), ["key.txt"])

    def test_invocations_short_long_bundled_and_extra_operands(self):
        plain = sample(3000)
        self.write("plain.bin", plain)
        expected = xor_blocks(plain, b"secret")
        usage = self.run_cli("--help")[1]
        for args, status, out, err in [
            (["-h"], 0, usage, ""),
            (["-V"], 0, "clkbx 1.1\n", ""),
            (["-e", "-m", "1", "-k", "key.txt", "plain.bin", "a"], 0, "", ""),
            (["--encrypt", "--method=1", "--key-file=key.txt", "plain.bin", "b"], 0, "", ""),
            (["-efqm1", "-kkey.txt", "plain.bin", "c"], 0, "", ""),
            (["plain.bin", "-qm", "1", "d", "-ek", "key.txt"], 0, "", ""),
            (["-e", "-m1", "-k", "key.txt", "plain.bin", "e", "extra"], 2, "",
             "clkbx: --encrypt takes SOURCE and DEST, not 3 file names\n" + USAGE_HINT),
            (["-x"], 2, "", "clkbx: unknown option '-x'\n" + USAGE_HINT),
            (["-odd.cnf"], 2, "", "clkbx: option --output-dir goes only with --encrypt and --decrypt (for a "
                                  "configuration file of that name, write './-odd.cnf')\n" + USAGE_HINT),
            (["A.CNF", "-q"], 2, "",
             "clkbx: option --quiet goes only with --encrypt, --decrypt, --stats and --wipe\n" + USAGE_HINT),
        ]:
            with self.subTest(args):
                self.assertEqual(self.run_cli(*args), (status, out, err))
        for name in "abcd":
            self.assertEqual(self.read(name), expected, name)
        self.assertFalse(os.path.exists(self.path("e")))

    # ---- encrypt and decrypt ----
    def test_round_trip_of_every_method_and_method_1_is_the_key_xor(self):
        plain = sample(40000)  # two full blocks and part of a third
        self.write("plain.bin", plain)
        for method in "12345":
            with self.subTest(method=method):
                self.assertEqual(self.run_cli("--encrypt", "--method", method, "--key-file", "key.txt",
                                              "plain.bin", "coded" + method), (0, "", ""))
                coded = self.read("coded" + method)
                self.assertEqual(len(coded), len(plain))
                self.assertNotEqual(coded, plain)
                self.assertEqual(self.run_cli("--decrypt", "--method=" + method, "--key-file=key.txt",
                                              "coded" + method, "back" + method), (0, "", ""))
                self.assertEqual(self.read("back" + method), plain)
        self.assertEqual(self.read("coded1"), xor_blocks(plain, b"secret"))
        self.assertEqual(self.read("plain.bin"), plain, "the source is never changed")

    def test_configuration_gives_the_default_method_and_the_stored_keys(self):
        plain = sample(20000)
        self.write("plain.bin", plain)
        self.write("CLKBX.CNF", config_image(method=1, keys=[b"alpha", b"", b"gamma"]))
        self.write("other.cnf", config_image(method=1, keys=[b"", b"beta"]))
        # The default CLKBX.CNF of the current directory, found under any case as the full-screen program does.
        os.rename(self.path("CLKBX.CNF"), self.path("clkbx.cnf"))
        self.assertEqual(self.run_cli("--encrypt", "--key-slot", "3", "plain.bin", "a"), (0, "", ""))
        self.assertEqual(self.read("a"), xor_blocks(plain, b"gamma"))
        self.assertEqual(self.run_cli("--encrypt", "--key-slot", "B", "--config", "other.cnf", "plain.bin", "b"),
                         (0, "", ""))
        self.assertEqual(self.read("b"), xor_blocks(plain, b"beta"))
        self.assert_refused(["--encrypt", "--key-slot", "2", "plain.bin", "c"], 1,
                            "stored key 2 of the configuration is empty")
        self.assert_refused(["--encrypt", "--config", "missing.cnf", "--key-file", "key.txt", "plain.bin", "c"], 1,
                            "cannot open configuration file 'missing.cnf'")
        # A damaged one: passed over with its defaults, and named with the
        # reason when a stored key is asked of it.
        size = len(config_image(method=1, keys=[]))
        self.write("clkbx.cnf", config_image(method=1, keys=[b"alpha"])[:12])
        self.assert_refused(["--encrypt", "--key-slot", "1", "plain.bin", "c"], 1,
                            "the configuration file 'CLKBX.CNF' was ignored (it is 12 bytes long, not %d), so it "
                            "holds no stored key 1" % size)
        self.assert_refused(["--encrypt", "--config", "clkbx.cnf", "--key-file", "key.txt", "plain.bin", "c"], 1,
                            "'clkbx.cnf' is not a configuration file (it is 12 bytes long, not %d)" % size)
        self.assertFalse(os.path.exists(self.path("c")))
        self.assertEqual(self.run_cli("--encrypt", "--key-file", "key.txt", "plain.bin", "c"), (0, "", ""))

    def test_a_decrypt_that_does_not_look_decrypted_is_named_with_its_method(self):
        plain = prose(20000)
        self.write("plain.txt", plain)
        self.write("other.cnf", config_image(method=3))
        self.assertEqual(self.run_cli("-e", "-m", "3", "-k", "key.txt", "plain.txt", "coded"), (0, "", ""))
        # The right key and method: no word, as before.
        self.assertEqual(self.run_cli("-d", "-m", "3", "-k", "key.txt", "coded", "back"), (0, "", ""))
        self.assertEqual(self.read("back"), plain)
        self.write("wrong.txt", b"secreT\n")
        note = "clkbx: %s does not look like a decrypted file: wrong key or method? (method %d, %s)\n"
        for args, dest, method, origin in [
            (["-m", "1"], "a", 1, "from --method"),
            (["-m", "3", "-k", "wrong.txt"], "b", 3, "from --method"),
            ([], "c", 5, "the built-in default"),
            (["--config", "other.cnf", "-k", "wrong.txt"], "d", 3, "from ./other.cnf"),
        ]:
            with self.subTest(args):
                if "-k" not in args:
                    args = args + ["-k", "key.txt"]
                code, out, err = self.run_cli("-d", *args, "coded", dest)
                # The output is written and the status is 0 all the same.
                self.assertEqual((code, out, err), (0, "", note % ("'%s'" % dest, method, origin)))
                self.assertEqual(len(self.read(dest)), len(plain))
        # The configuration of the current folder, named by its path; into standard output.
        self.write("CLKBX.CNF", config_image(method=1))
        code, out, err = self.run_cli("-d", "-k", "key.txt", "coded", "-")
        self.assertEqual((code, len(out), err), (0, len(plain), note % ("standard output", 1, "from ./CLKBX.CNF")))
        # Random bytes decrypt to random bytes under any key: nothing can tell.
        self.write("noise", sample(30000))
        self.assertEqual(self.run_cli("-d", "-k", "key.txt", "noise", "f"), (0, "", ""))

    def test_key_from_standard_input(self):
        self.write("plain.bin", sample(5000))
        self.assertEqual(self.run_cli("--encrypt", "--method", "1", "plain.bin", "out", stdin=b"piped\nrest"),
                         (0, "", ""))
        self.assertEqual(self.read("out"), xor_blocks(sample(5000), b"piped"))

    def test_refusals_leave_every_file_as_it_was(self):
        plain = sample(3000)
        self.write("plain.bin", plain)
        self.write("taken", b"keep me")
        os.link(self.path("plain.bin"), self.path("hard-link"))
        os.symlink("plain.bin", self.path("sym-link"))
        os.mkdir(self.path("folder"))
        os.mkfifo(self.path("fifo"))
        self.write("empty.key", b"")
        self.write("binary.key", b"\x7fELF\x02\x01\x01\x00\x00\x00")
        self.write("long.key", b"k" * 41 + b"\n")
        key = ["--key-file", "key.txt"]
        cases = [
            (key + ["plain.bin", "taken"], "cannot create 'taken': File exists (--force replaces it)"),
            (key + ["--force", "plain.bin", "hard-link"], "'hard-link' is the same file as 'plain.bin'"),
            (key + ["--force", "plain.bin", "sym-link"], "'sym-link' is the same file as 'plain.bin'"),
            (key + ["--force", "plain.bin", "plain.bin"], "'plain.bin' is the same file as 'plain.bin'"),
            (key + ["--force", "plain.bin", "folder/../plain.bin"], "is the same file as"),
            (key + ["missing", "out"], "cannot open 'missing': No such file or directory"),
            (key + ["folder", "out"], "cannot open 'folder': Is a directory"),
            (key + ["/dev/null", "out"], "cannot open '/dev/null': Is a character device, not a regular file"),
            (key + ["--force", "plain.bin", "folder"], "cannot create 'folder': Is a directory"),
            (["--key-file", "empty.key", "plain.bin", "out"], "the key in the key file is empty"),
            (["--key-file", "binary.key", "plain.bin", "out"], "does not accept"),
            (["--key-file", "long.key", "plain.bin", "out"], "the key in the key file is longer than 40 characters"),
            (["--key-file", "folder", "plain.bin", "out"], "cannot read key file 'folder': Is a directory"),
            (["plain.bin", "out"], "the key on standard input is longer than 40 characters"),
        ]
        for args, message in cases:
            with self.subTest(args):
                self.assert_refused(["--encrypt"] + args, 1, message, stdin=b"k" * 41 + b"\n")
        self.assertEqual(self.read("plain.bin"), plain)
        self.assertEqual(self.read("taken"), b"keep me")
        self.assertFalse(os.path.exists(self.path("out")))
        # --force replaces a file, and writes through a symbolic link to the file it names, keeping the link.
        os.symlink("taken", self.path("link-to-taken"))
        self.assertEqual(self.run_cli("--encrypt", "--force", *key, "plain.bin", "link-to-taken"), (0, "", ""))
        self.assertTrue(os.path.islink(self.path("link-to-taken")))
        self.assertEqual(len(self.read("taken")), len(plain))
        self.write("taken", b"keep me")
        self.assertEqual(self.run_cli("--encrypt", "--force", *key, "plain.bin", "taken"), (0, "", ""))
        self.assertEqual(len(self.read("taken")), len(plain))

    def test_names_beginning_with_dashes_after_double_dash(self):
        self.write("-in", sample(100))
        self.assertEqual(self.run_cli("--encrypt", "--key-file", "key.txt", "--", "-in", "--out"), (0, "", ""))
        self.assertEqual(self.run_cli("--decrypt", "--key-file", "key.txt", "--", "--out", "-back"), (0, "", ""))
        self.assertEqual(self.read("-back"), sample(100))
        code, out, _ = self.run_cli("--stats", "--json", "--", "-in")
        self.assertEqual((code, json.loads(out)["file"]), (0, "-in"))

    def test_file_size_limit_leaves_no_destination_and_the_old_one_as_it_was(self):
        self.write("plain.bin", sample(300000))
        for force in ([], ["--force"]):
            with self.subTest(force=force):
                if force:
                    self.write("out", b"old")
                code, out, err = self.run_cli("--encrypt", "--key-file", "key.txt", *force, "plain.bin", "out",
                                              shell_prefix="ulimit -f 100")  # 100 blocks of 1024 bytes
                self.assertEqual((code, out), (1, ""))
                self.assertIn("clkbx: error writing 'out': File too large; 'out' not written", err)
                if force:
                    self.assertEqual(self.read("out"), b"old")
                else:
                    self.assertFalse(os.path.exists(self.path("out")))
        self.assertEqual(sorted(os.listdir(self.dir)), ["key.txt", "out", "plain.bin"])

    # ---- statistics ----
    def test_stats_text_json_and_a_file_that_fails(self):
        self.write("data", b"AAB\n" * 3)
        code, out, err = self.run_cli("--stats", "data", "missing", "data")
        self.assertEqual((code, err), (1, "clkbx: cannot open 'missing': No such file or directory\n"))
        first, second = out.split("\n\n")
        self.assertEqual(first + "\n", second)
        lines = first.split("\n")
        self.assertEqual(lines[:8], ["file: 'data'", "characters: 12", "mode: 65 (41 hex)", "median: 0", "mean: 51",
                                     lines[5], "range: 7 [ min = 0  max = 6 ]", "counts:"])
        self.assertEqual(lines[13], "40  0 6 3 0 0 0 0 0 0 0 0 0 0 0 0 0")
        self.assertEqual(lines[25], "block sums:")
        self.assertEqual(lines[30], " 64 to  79 = 9")

        code, out, err = self.run_cli("--stats", "--json", "data", "data")
        self.assertEqual((code, err), (0, ""))
        objects = [json.loads(line) for line in out.splitlines()]
        self.assertEqual(len(objects), 2)
        figures = objects[0]
        self.assertEqual((figures["characters"], figures["mode"], figures["median"], figures["mean"]), (12, 65, 0, 51))
        self.assertEqual((figures["range"], figures["min"], figures["max"]), (7, 0, 6))
        self.assertEqual((figures["counts"][10], figures["counts"][65], figures["counts"][66], sum(figures["counts"])),
                         (3, 6, 3, 12))
        self.assertEqual(figures["block_sums"][4], 9)

    def test_stats_on_one_processor_or_two_and_a_read_error_in_either_part(self):
        size = 5 << 20  # read by two threads on two processors
        self.write("data", sample(size))
        one = ["taskset", "-c", str(min(os.sched_getaffinity(0)))]
        whole = self.run_cli("--stats", "--json", "data")
        self.assertEqual(whole[0], 0)
        self.assertEqual(self.run_cli("--stats", "--json", "data", wrapper=one), whole)
        self.assertEqual(json.loads(whole[1])["characters"], size)

        shim = shim_path("fail_read")
        for fail_from in (100, (1 << 20) + 7, (3 << 20) + 7, size - 1):
            for wrapper in ((), one):
                with self.subTest(fail_from=fail_from, one_processor=bool(wrapper)):
                    env = {"LD_PRELOAD": shim, "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") +
                           ":verify_asan_link_order=0", "CLKBX_FAIL_SIZE": str(size), "CLKBX_FAIL_FROM": str(fail_from)}
                    self.assertEqual(self.run_cli("--stats", "data", wrapper=wrapper, env=env),
                                     (1, "", "clkbx: error reading 'data': Input/output error\n"))

    # ---- wipe ----
    def test_wipe_through_a_second_hard_link_shows_the_last_pattern(self):
        # The names that stay are told of, with what they now hold; the
        # status is that of the wipe.
        data = sample(200000)
        for others, told in ((["other-name"], "1 other name (a hard link), not deleted: it now holds"),
                             (["one", "two"], "2 other names (hard links), not deleted: they now hold")):
            with self.subTest(others):
                self.write("secret", data)
                for name in others:
                    os.link(self.path("secret"), self.path(name))
                self.assertEqual(self.run_cli("--wipe", "--yes", "--quiet", "secret"),
                                 (0, "", "clkbx: 'secret' had %s the last wipe pattern in place of the data\n" % told))
                self.assertFalse(os.path.exists(self.path("secret")))
                for name in others:
                    self.assertEqual(self.read(name), b"\xf6" * len(data))

    def test_wipe_refusals(self):
        self.write("keep", b"data")
        self.write("read-only", b"data")
        os.chmod(self.path("read-only"), 0o444)
        os.symlink("keep", self.path("link"))
        os.mkfifo(self.path("fifo"))
        # No terminal to ask on and no --yes: nothing is touched.
        self.assertEqual(self.run_cli("--wipe", "keep"),
                         (2, "", "clkbx: --wipe asks before it wipes, and there is no terminal to ask on; give --yes\n"))
        code, out, err = self.run_cli("--wipe", "--yes", "link", "read-only", "fifo", "missing", ".")
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err.splitlines(), [
            "clkbx: cannot wipe 'link': Is a symbolic link, which is not followed",
            "clkbx: cannot wipe 'read-only': Is read-only",
            "clkbx: cannot wipe 'fifo': Is a fifo, not a regular file",
            "clkbx: cannot wipe 'missing': No such file or directory",
            "clkbx: cannot wipe '.': Is a directory",
        ])
        self.assertEqual(self.read("keep"), b"data")
        self.assertEqual(self.read("read-only"), b"data")


class CommandLineOnATerminal(E2ETestCase):
    def clear(self):
        self.tmux.shell("clear")
        self.tmux.wait_for(lambda s: "[exit" not in s, what="a cleared screen")

    def test_key_asked_twice_without_echo(self):
        self.write_file("plain.bin", sample(1000))
        self.tmux.start("--encrypt", "--method", "1", "plain.bin", "out")
        self.tmux.wait_for("Key:")
        self.tmux.type("hidden")
        self.tmux.keys("Enter")
        self.tmux.wait_for("The same key again:")
        self.tmux.type("hidden")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)
        self.assertNotIn("hidden", self.tmux.screen())
        self.assertEqual(self.read_file("out"), xor_blocks(sample(1000), b"hidden"))
        self.assertIn("echo", self.tmux.shell_tty_flags(), "echo is back on")

        # Keys that differ are asked again, three times in all; then nothing is written.
        self.clear()
        self.tmux.start("--encrypt", "plain.bin", "out2")
        for attempt in range(3):
            self.tmux.wait_for(lambda s: s.rstrip().endswith("Key:"), what="the key's prompt")
            self.tmux.type("one")
            self.tmux.keys("Enter")
            self.tmux.wait_for(lambda s: s.rstrip().endswith("The same key again:"), what="the second prompt")
            self.tmux.type("two")
            self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 1)
        self.assertEqual(self.tmux.screen().count("The two keys typed differ; type the key again."), 2)
        self.assertIn("clkbx: the two keys typed differ", self.tmux.screen())
        self.assertFalse(os.path.exists(self.path("out2")))

        # Decrypting asks once.
        self.clear()
        self.tmux.start("--decrypt", "--method", "1", "out", "back")
        self.tmux.wait_for("Key:")
        self.tmux.type("hidden")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)
        self.assertEqual(self.read_file("back"), sample(1000))

    def test_interrupt_at_the_key_prompt_gives_echo_back(self):
        self.write_file("plain.bin", sample(10))
        # An interactive shell would put its own terminal modes back; a plain
        # one records the modes the program left, once it has ended.
        self.tmux.shell("bash --norc -c 'trap \"stty -a > modes.txt\" INT; \"$0\" --encrypt plain.bin out; wait' '%s'"
                        % self.tmux.program)
        self.tmux.wait_for("Key:")
        self.tmux.keys("C-c")
        self.tmux.wait_for(lambda s: os.path.exists(self.path("modes.txt")) and os.path.getsize(self.path("modes.txt")),
                           what="the modes recorded")
        with open(self.path("modes.txt")) as f:
            modes = set(f.read().replace(";", " ").split())
        self.assertIn("echo", modes)
        self.assertNotIn("-echo", modes)
        self.assertFalse(os.path.exists(self.path("out")))

    def test_full_screen_takes_a_configuration_file_that_begins_with_a_dash_as_dot_slash(self):
        self.write_file("-odd.cnf", config_image(method=1))
        self.start_to_menu("./-odd.cnf")
        self.tmux.keys("i", "d")  # the default method of that file, not the built-in 5
        self.tmux.wait_for("New method (1-5)? 1")
        self.tmux.keys("Escape")
        self.quit()

    def test_wipe_asks_first(self):
        self.write_file("a", b"x" * 100)
        self.tmux.start("--wipe", "a")
        self.tmux.wait_for("clkbx: wipe 'a' (overwrite it nine times, then delete it)? [y/N]")
        self.tmux.type("n")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 1)
        self.assertIn("clkbx: 'a' not wiped", self.tmux.screen())
        self.assertEqual(self.read_file("a"), b"x" * 100)
        self.clear()
        self.tmux.start("--wipe", "a")
        self.tmux.wait_for("[y/N]")
        self.tmux.type("y")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)
        self.assertFalse(os.path.exists(self.path("a")))

    def test_progress_line_on_a_slow_job_and_none_with_quiet(self):
        preload = shim_prefix("slow_read")
        with open(self.path("big"), "wb") as f:
            f.truncate(48 << 20)  # 48 reads of 1 MiB, 40 ms each
        self.write_file("key.txt", b"k\n")
        self.tmux.start("--encrypt", "--key-file", "key.txt", "big", "big.enc", env=preload)
        screen = self.tmux.wait_for(lambda s: "left" in s, what="the progress line")
        self.assertRegex(screen, r"clkbx: encrypting \d+%, \d+\.\d of 48\.0 MiB, \d+\.\d MiB/s, \d+:\d\d left")
        self.assertEqual(self.tmux.wait_exit(timeout=30), 0)
        self.assertNotIn("MiB", self.tmux.screen(), "the line is wiped at the end")
        self.assertEqual(os.path.getsize(self.path("big.enc")), 48 << 20)

        self.clear()
        self.tmux.record_output(self.path("pane.log"))
        self.tmux.start("-dqf", "--key-file", "key.txt", "big.enc", "big", env=preload)
        self.assertEqual(self.tmux.wait_exit(timeout=30), 0)
        with open(self.path("pane.log"), "rb") as f:
            self.assertNotIn(b"MiB", f.read())

    def test_progress_line_is_cut_to_a_narrow_terminal(self):
        with open(self.path("big"), "wb") as f:
            f.truncate(48 << 20)
        self.write_file("key.txt", b"k\n")
        self.tmux.resize(40, 25)
        self.tmux.record_output(self.path("pane.log"))
        self.tmux.start("-e", "-k", "key.txt", "big", "big.enc", env=shim_prefix("slow_read"))
        self.tmux.wait_for(lambda s: "clkbx: encrypting" in s, what="the progress line")
        self.assertEqual(self.tmux.wait_exit(timeout=30), 0)
        with open(self.path("pane.log"), "rb") as f:
            drawn = re.findall(rb"\r(clkbx: encrypting[^\r]*)", f.read())
        self.assertGreater(len(drawn), 1)
        for line in drawn:
            self.assertLessEqual(len(line), 39, line)

    def test_progress_line_of_stats_shows_the_percentage_and_is_wiped(self):
        with open(self.path("big"), "wb") as f:
            f.truncate(48 << 20)
        self.tmux.start("-s", "--json", "big", env=shim_prefix("slow_read"))
        screen = self.tmux.wait_for(lambda s: "left" in s, what="the progress line")
        self.assertRegex(screen, r"clkbx: counting \d+%, \d+\.\d of 48\.0 MiB")
        self.assertEqual(self.tmux.wait_exit(timeout=30), 0)
        screen = self.tmux.screen()
        self.assertNotIn("counting", screen)
        self.assertIn('{"file": "big", "characters": 50331648,', screen)

    def test_progress_line_of_wipe_shows_pass_pattern_and_percentage(self):
        self.write_file("a", b"x" * (12 << 20))  # 9 patterns of 12 writes of 1 MiB, 40 ms each
        self.tmux.record_output(self.path("pane.log"))
        self.tmux.start("-wy", "a", env=shim_prefix("slow_write"))
        screen = self.tmux.wait_for(lambda s: "pass 2 of 3" in s, what="the second pass")
        self.assertRegex(screen, r"clkbx: wiping pass 2 of 3, pattern (10101010|01010101|Formatted disk pattern), "
                                 r"\d+%, \d+:\d\d left")
        self.assertEqual(self.tmux.wait_exit(timeout=30), 0)
        self.assertNotIn("wiping", self.tmux.screen(), "the line is wiped at the end")
        self.assertFalse(os.path.exists(self.path("a")))
        with open(self.path("pane.log"), "rb") as f:
            drawn = re.findall(rb"(pass \d of 3, pattern [^,]*), (\d+)%", f.read())
        percents = [int(percent) for _, percent in drawn]
        self.assertEqual(percents, sorted(percents), "the percentage only grows")
        # Redrawn while a pattern is written, not only when the next begins.
        self.assertLess(len(set(stage for stage, _ in drawn)), len(set(drawn)))

    def test_ctrl_c_while_encrypting_leaves_no_partial_output(self):
        preload = shim_prefix("slow_read")
        with open(self.path("big"), "wb") as f:
            f.truncate(48 << 20)
        self.write_file("key.txt", b"k\n")
        self.tmux.start("--encrypt", "--key-file", "key.txt", "big", "big.enc", env=preload)
        self.tmux.wait_for(lambda s: "MiB/s" in s, what="the progress line")
        self.assertFalse(os.path.exists(self.path("big.enc")), "written under a temporary name")
        self.tmux.keys("C-c")
        # The shell abandons the rest of the command line after a Ctrl+C, so
        # no exit line comes: the program's processes are watched instead.
        deadline = time.time() + 30
        while self.tmux.program_pids() and time.time() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.tmux.program_pids(), [])
        self.assertFalse(os.path.exists(self.path("big.enc")))
        self.assertEqual(sorted(os.listdir(self.tmux.workdir)), ["big", "key.txt"])

    def test_output_equals_the_full_screen_commands_for_every_method(self):
        plain = sample(40000)
        self.write_file("PLAIN.TXT", plain)
        self.write_file("KEY.TXT", b"secret\n")
        self.write_file("CLKBX.CNF", config_image(method=5))
        self.tmux.start()
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        for method in "12345":
            self.tmux.keys("Home", "e", "t")
            self.tmux.wait_for("Name of file to modify?")
            self.tmux.keys("C-Home")
            self.tmux.type("PLAIN.TXT")
            self.tmux.keys("Enter")
            self.tmux.wait_for(lambda s: "Encrypt File" in s and "Destination: " in s, what="the options form")
            self.tmux.keys("Down")  # Destination -> Method
            self.tmux.type(method)
            self.tmux.keys("Enter", "C-Home")  # -> Key
            self.tmux.type("secret")
            self.tmux.keys("Enter", "C-Home")  # -> Destination
            self.tmux.type("SCREEN%s.ENC" % method)
            self.tmux.keys("Enter")
            self.tmux.wait_for(lambda s: "Processing Files" in s and "Press any key to continue." in s,
                               what="the end of the trace")
            self.tmux.keys("Enter")
            self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing Files" not in s, what="the menu again")
        self.tmux.keys("Home", "Escape")
        self.tmux.wait_for("Exit-DOS")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)

        for method in "12345":
            with self.subTest(method=method):
                screen_made = "SCREEN%s.ENC" % method
                for mode, source, dest in (("--encrypt", "PLAIN.TXT", "cli-enc"), ("--decrypt", screen_made, "cli-dec")):
                    result = subprocess.run([self.tmux.program, mode, "--force", "--method", method, "--key-file",
                                             "KEY.TXT", source, dest], cwd=self.tmux.workdir, capture_output=True,
                                            stdin=subprocess.DEVNULL, timeout=60, start_new_session=True)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(self.read_file("cli-enc"), self.read_file(screen_made))
                self.assertEqual(self.read_file("cli-dec"), plain)


if __name__ == "__main__":
    main()
