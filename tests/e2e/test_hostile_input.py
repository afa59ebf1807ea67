"""Hostile names and hostile key input on the command line: names that hold
terminal controls or bytes outside UTF-8 reach the terminal only as visible
escapes and the JSON output stays valid; a key line without an end is refused
at once; no core file holds a key; a stop at the key prompt (Ctrl+Z, fg)
never lets the key show."""

import json
import os
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from tmux_driver import E2ETestCase, main, sample, xor_blocks

# Names a hostile directory may hold, as bytes: escape sequences (set the
# title, clear the screen), a bell, line ends, a CSI written as a UTF-8
# character, a direction override, bytes outside UTF-8 of every kind, and
# names of the longest length a Linux file system takes.
HOSTILE_NAMES = [
    b"x\x1b]0;pwned\x07",
    b"\x1b[2J\x1b[Hclear",
    b"bell\x07",
    b"new\nline",
    b"cr\rreturn",
    b"tab\there",
    b"c1\xc2\x9b2J",
    b"rtl\xe2\x80\xaetxt.exe",
    b"it's \"quoted\" \\ $HOME",
    b"latin1 caf\xe9",
    b"overlong \xc0\xaf",
    b"surrogate \xed\xa0\x80",
    b"beyond \xf4\x90\x80\x80",
    b"cut \xe2\x82",
    b"\xff\xfe",
    (b"\x1b]0;x\x07\xe9" * 40)[:255],
    "é".encode() * 127 + b"x",
]


def visible(stream):
    """The output has no byte or character that acts on a terminal: no
    control but the line end, no C1 control, no direction control, and
    nothing outside UTF-8."""
    text = stream.decode("utf-8")  # strict: raises on any byte outside UTF-8
    for ch in text:
        code = ord(ch)
        if ch == "\n":
            continue
        if code < 0x20 or 0x7F <= code <= 0x9F or code in (0x061C, 0x200E, 0x200F) or \
                0x2028 <= code <= 0x202E or 0x2066 <= code <= 0x2069:
            return False
    return True


def unquoted(quoted):
    """What bash makes of a quoted name."""
    result = subprocess.run(["bash", "-c", "printf '%s' " + quoted], capture_output=True, check=True)
    return result.stdout


class HostileNames(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="clkbx-hostile-")
        self.dir_bytes = os.fsencode(self.dir)
        self.addCleanup(self.remove_dir)
        with open(os.path.join(self.dir, "key.txt"), "wb") as f:
            f.write(b"secret\n")

    def remove_dir(self):
        for root, dirs, _ in os.walk(self.dir_bytes):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(self.dir_bytes, ignore_errors=True)

    def run_cli(self, *args, stdin=b""):
        command = [os.fsencode(os.path.abspath(E2ETestCase.program))] + [os.fsencode(a) for a in args]
        result = subprocess.run(command, cwd=self.dir, input=stdin, capture_output=True, timeout=60,
                                start_new_session=True)
        return result.returncode, result.stdout, result.stderr

    def write(self, name, data):
        with open(os.path.join(self.dir_bytes, name), "wb") as f:
            f.write(data)

    def assert_shown_safely(self, stream, name, prefix, suffix):
        """The stream is one line, prefix + the quoted name + suffix, safe to show,
        and the quoted name is the name itself once a shell reads it."""
        self.assertTrue(visible(stream), stream)
        text = stream.decode("utf-8")
        self.assertTrue(text.startswith(prefix) and text.endswith(suffix), text)
        self.assertEqual(unquoted(text[len(prefix):len(text) - len(suffix)]), name)

    def test_stats_text_and_json(self):
        for name in HOSTILE_NAMES:
            with self.subTest(name=name):
                self.write(name, b"AAB\n")
                code, out, err = self.run_cli("--stats", name)
                self.assertEqual((code, err), (0, b""))
                first_line = out.split(b"\n", 1)[0] + b"\n"
                self.assert_shown_safely(first_line, name, "file: ", "\n")
                self.assertTrue(visible(out), out)

                code, out, err = self.run_cli("--stats", "--json", name)
                self.assertEqual((code, err), (0, b""))
                self.assertTrue(visible(out), out)
                figures = json.loads(out.decode("utf-8"))
                self.assertEqual(figures["characters"], 4)
                try:
                    self.assertEqual(figures["file"], name.decode("utf-8"))
                    self.assertNotIn("file_bytes", figures)
                except UnicodeDecodeError:
                    self.assertEqual(bytes.fromhex(figures["file_bytes"]), name)
                    self.assertEqual(figures["file"], name.decode("utf-8", errors="replace"))

    def test_refusals_of_encrypt_and_wipe(self):
        for name in HOSTILE_NAMES:
            with self.subTest(name=name):
                self.write(name, b"data")
                self.write(b"plain", b"plain")
                code, out, err = self.run_cli("--encrypt", "--key-file", "key.txt", "plain", name)
                self.assertEqual((code, out), (1, b""))
                self.assert_shown_safely(err, name, "clkbx: cannot create ", ": File exists (--force replaces it)\n")
                code, out, err = self.run_cli("--encrypt", "--key-file", "key.txt", b"nodir/" + name, "out")
                self.assertEqual((code, out), (1, b""))
                self.assert_shown_safely(err, b"nodir/" + name, "clkbx: cannot open ", ": No such file or directory\n")
                # A key file by that name that is a directory.
                os.makedirs(os.path.join(self.dir_bytes, b"kdir", name))
                code, out, err = self.run_cli("--encrypt", "--key-file", b"kdir/" + name, "plain", "out")
                self.assertEqual((code, out), (1, b""))
                self.assert_shown_safely(err, b"kdir/" + name, "clkbx: cannot read key file ", ": Is a directory\n")

                os.chmod(os.path.join(self.dir_bytes, name), 0o444)
                code, out, err = self.run_cli("--wipe", "--yes", name)
                self.assertEqual((code, out), (1, b""))
                self.assert_shown_safely(err, name, "clkbx: cannot wipe ", ": Is read-only\n")
                os.chmod(os.path.join(self.dir_bytes, name), 0o644)
                with open(os.path.join(self.dir_bytes, name), "rb") as f:
                    self.assertEqual(f.read(), b"data")
                self.assertFalse(os.path.exists(os.path.join(self.dir, "out")))


    def test_usage_errors_show_values_escaped(self):
        for name in HOSTILE_NAMES:
            with self.subTest(name=name):
                for args in (["--encrypt", "--method", name, "a", "b"], [b"--" + name]):
                    code, out, err = self.run_cli(*args)
                    self.assertEqual((code, out), (2, b""))
                    self.assertTrue(visible(err), err)


class HostileKeyInput(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="clkbx-key-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        with open(os.path.join(self.dir, "plain"), "wb") as f:
            f.write(sample(1000))

    def program(self):
        return os.path.abspath(E2ETestCase.program)

    def test_endless_key_lines_are_refused_at_once(self):
        # Each run has a time limit far above what the refusal takes; an
        # input read to its end would take far longer (or never end).
        encrypt = "'%s' --encrypt --method 1 plain out" % self.program()
        for feed, message in [
            ("< /dev/zero", b"clkbx: the key on standard input is longer than 40 characters\n"),
            # Random bytes with no line end: a short line that happened to be a
            # valid key would be taken, as it should.
            ("tr -d '\\n' < /dev/urandom |", None),
            ("head -c 1000000000 /dev/zero | tr '\\0' k |", b"clkbx: the key on standard input is longer than 40 characters\n"),
        ]:
            with self.subTest(feed=feed):
                result = subprocess.run(["bash", "-c", feed + " " + encrypt], cwd=self.dir, capture_output=True, timeout=30,
                                        start_new_session=True)
                self.assertEqual((result.returncode, result.stdout), (1, b""), result.stderr)
                if message:
                    self.assertEqual(result.stderr, message)
                else:
                    self.assertTrue(result.stderr.startswith(b"clkbx: the key on standard input "), result.stderr)
                    self.assertTrue(visible(result.stderr), result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "out")))

    def test_no_core_file_holds_the_key(self):
        # Core files allowed as far as the shell goes, and the sanitizer left
        # to the program's own choice; the key is read and the program waits
        # for the rest of its line when SIGQUIT comes.
        def allow_core():
            resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        env = dict(os.environ, ASAN_OPTIONS="disable_coredump=0:detect_leaks=0")
        process = subprocess.Popen([self.program(), "--encrypt", "--method", "1", "plain", "out"], cwd=self.dir,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   preexec_fn=allow_core, env=env)
        try:
            process.stdin.write(b"CoreDumpedSecret")
            process.stdin.flush()
            # The limit is the shell's until the program has set its own.
            deadline = time.time() + 10
            core_limit = None
            while time.time() < deadline and core_limit != ["0", "0"]:
                with open("/proc/%d/limits" % process.pid) as f:
                    core_limit = [line.split()[4:6] for line in f if line.startswith("Max core file size")][0]
                time.sleep(0.05)
            self.assertEqual(core_limit, ["0", "0"])
            time.sleep(0.3)  # into the read of the key line
            process.send_signal(signal.SIGQUIT)
            process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()
        self.assertEqual(process.returncode, -signal.SIGQUIT)
        self.assertEqual([name for name in os.listdir(self.dir) if name.startswith("core")], [])


class KeyPromptOnATerminal(E2ETestCase):
    def test_stop_and_continue_at_the_key_prompt_keeps_the_key_hidden(self):
        self.write_file("plain.bin", sample(1000))
        self.tmux.start("--encrypt", "--method", "1", "plain.bin", "out", report=False)
        self.tmux.wait_for("Key:")
        self.tmux.type("Typed")
        self.tmux.keys("C-z")
        self.tmux.wait_for("Stopped")
        self.assertIn("echo", self.tmux.shell_tty_flags(), "echo is on while the program is stopped")
        self.tmux.shell('fg; echo "[exit $?]"')
        self.tmux.wait_for(lambda s: s.count("Key:") == 2, what="the prompt shown again")
        self.tmux.type("HiddenKey")
        self.tmux.keys("Enter")
        self.tmux.wait_for("The same key again:")
        self.tmux.type("HiddenKey")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)
        screen = self.tmux.screen()
        self.assertNotIn("Typed", screen)
        self.assertNotIn("HiddenKey", screen)
        # What was typed before the stop was dropped: the key is the one typed after it.
        self.assertEqual(self.read_file("out"), xor_blocks(sample(1000), b"HiddenKey"))
        self.assertIn("echo", self.tmux.shell_tty_flags(), "echo is back on")

    def test_stop_signal_from_elsewhere_and_fg_keeps_the_key_hidden(self):
        # SIGSTOP cannot be caught: the shell takes the terminal back with
        # its own modes, and echo must go off again when the program goes on.
        self.write_file("plain.bin", sample(1000))
        self.tmux.start("--decrypt", "--method", "1", "plain.bin", "out", report=False)
        self.tmux.wait_for("Key:")
        self.tmux.signal_program(signal.SIGSTOP)
        self.tmux.wait_for("Stopped")
        self.tmux.shell('fg; echo "[exit $?]"')
        self.tmux.wait_for(lambda s: s.count("Key:") == 2, what="the prompt shown again")
        self.tmux.type("HiddenKey")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)
        self.assertNotIn("HiddenKey", self.tmux.screen())
        self.assertEqual(self.read_file("out"), xor_blocks(sample(1000), b"HiddenKey"))

    def test_wipe_question_shows_the_name_escaped(self):
        name = "x\x1b]0;pwned\x07"
        self.write_file(name, b"data")
        title = self.tmux.query("#{pane_title}")
        # The name goes through a variable: typed on the command line, its
        # escape would be taken by the shell's line editor.
        self.tmux.shell("n=$(printf 'x\\033]0;pwned\\a'); '%s' --wipe \"$n\"; echo \"[exit $?]\"" % self.tmux.program)
        self.tmux.wait_for("[y/N]")
        self.assertIn("clkbx: wipe 'x'$'\\033'']0;pwned'$'\\a' (overwrite it nine times", self.tmux.screen())
        self.tmux.type("n")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 1)
        self.assertEqual(self.tmux.query("#{pane_title}"), title)
        self.assertEqual(self.read_file(name), b"data")


if __name__ == "__main__":
    main()
