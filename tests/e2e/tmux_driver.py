"""Drives the real program inside tmux at 80 x 25: send keys, read the screen.

Every session runs on its own tmux server socket, so tests can run side by
side. The pane runs a plain shell; the program is started from it, so a test
can check what the shell shows after the program ends.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

DEFAULT_TIMEOUT = 10.0

# Texts of the program's screens that many tests wait for.
PRESS_ANY_KEY = "Press any key to continue."
MENU_TITLES = "Manual   Encrypt  Decrypt  FileStat Install  Quit"
# The help and manual files the build places beside the program.
HELP_FILES = ("CLKBXHlp.INX", "CLKBXHlp.TXT", "CLKBXMan.INX", "CLKBXMan.TXT")

# The block the methods work in.
BLOCK = 16384

# The libraries the tests preload to make a library call fail or slow down.
SHIMS = os.environ.get("CLKBX_E2E_SHIMS", "")


def shim_path(name):
    """The preload library `name` (tests/e2e/shims/NAME.cpp); the test is skipped when it is not built."""
    path = os.path.join(SHIMS, name + ".so")
    if not os.path.exists(path):
        raise unittest.SkipTest("the preload library %s is not built" % path)
    return path


def shim_env(name, asan_options=None, **settings):
    """Environment entries that preload the library `name`, with its settings. The sanitizer runtime
    need not come first when a test library is preloaded."""
    if asan_options is None:
        asan_options = os.environ.get("ASAN_OPTIONS", "")
    env = {"LD_PRELOAD": shim_path(name), "ASAN_OPTIONS": asan_options + ":verify_asan_link_order=0"}
    env.update(settings)
    return env


def shim_prefix(name, **settings):
    """The same as assignments before a command typed at the test shell."""
    parts = ["LD_PRELOAD='%s'" % shim_path(name), "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0"]
    return " ".join(parts + ["%s=%s" % item for item in settings.items()])


def config_image(method=1, keys=()):
    """A configuration file with the default colors, the given method and stored keys."""
    image = bytearray(484)
    image[1:7] = bytes([3, 0, 4, 1, 14, 3])
    image[10] = ord("Y")
    for slot, key in enumerate(keys):
        at = 72 + 41 * slot
        image[at:at + len(key)] = key
    image[482] = method
    return bytes(image)


def xor_blocks(data, key):
    """Method 1: every block XORed with the key repeated from the block's first byte."""
    out = bytearray(data)
    for i in range(len(out)):
        out[i] ^= key[(i % BLOCK) % len(key)]
    return bytes(out)


def prose(size):
    """English-like text of common words, sentences and lines, as a user's file is."""
    words = ["the", "of", "and", "a", "to", "in", "is", "you", "that", "it", "file", "key", "which", "method",
             "from", "every", "block", "under", "data", "screen", "program", "output", "decrypt", "was"]
    x = 11
    out = []
    length = 0
    capital = True
    while length < size:
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        word = words[(x >> 16) % len(words)]
        word = word.capitalize() if capital else word
        capital = (x >> 8) % 9 == 0
        word += (".\n" if (x >> 4) % 5 == 0 else ". ") if capital else " "
        out.append(word)
        length += len(word)
    return "".join(out).encode()[:size]


def sample(size):
    """Bytes of every value in a fixed pseudo-random order."""
    x = 7
    out = bytearray(size)
    for i in range(size):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out[i] = x >> 24
    return bytes(out)


# The characters DOS takes in a name besides letters and digits.
_NAME_PUNCTUATION = "!#$%&'()-@^_`{}~"


def dos_alias(host_name, number=1):
    """The DOS alias the program gives a host name that is no 8.3 name: up to two valid characters of
    its base, a 16-bit hash of the whole name (FNV-1a folded) in four hexadecimal digits, "~" and the
    number, and up to three characters of the extension."""
    raw = host_name.encode() if isinstance(host_name, str) else host_name
    h = 2166136261
    for byte in raw:
        h = ((h ^ byte) * 16777619) & 0xFFFFFFFF
    digest = "%04X" % ((h >> 16) ^ (h & 0xFFFF))

    def valid(text, limit):
        out = ""
        for ch in text:
            if len(out) == limit:
                break
            if ord(ch) < 0x80 and (ch.isalnum() or ch in _NAME_PUNCTUATION):
                out += ch.upper()
        return out

    rest = raw.decode("latin-1").lstrip(".")
    dot = rest.rfind(".")
    base, ext = (rest, "") if dot < 0 else (rest[:dot], rest[dot + 1:])
    suffix = "~%d" % number
    alias = valid(base, min(2, max(0, 8 - 4 - len(suffix)))) + digest + suffix
    extension = valid(ext, 3)
    return alias + ("." + extension if extension else "")


def process_alive(pid):
    """Whether a process still runs (a zombie waiting to be reaped has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Tmux:
    def __init__(self, program, width=80, height=25, term="tmux-256color", workdir=None):
        self.program = os.path.abspath(program)
        # Everything the session makes (the tmux server's socket, the work
        # folder, the sanitizer logs) lives in one folder of its own, removed
        # whole by close(). Its name of eight plain characters, like the work
        # folder's, is its own 8.3 name: the program's DOS paths into the work
        # folder never go through an alias, whose number could change while
        # other tests create directories beside it.
        self.root = tempfile.mkdtemp(prefix="", dir="/tmp")
        self.socket = os.path.join(self.root, "tmux")
        self.workdir = workdir or os.path.join(self.root, "work")
        self.sanitizer_logs = os.path.join(self.root, "san")
        self.shell_pid = None
        try:
            if workdir is None:
                os.mkdir(self.workdir)
            os.mkdir(self.sanitizer_logs)
            self._start_session(width, height, term)
        except BaseException:
            self.close()
            raise

    def _start_session(self, width, height, term):
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": self.workdir,
            "LANG": os.environ.get("CLKBX_E2E_LANG", "C.UTF-8"),
            "TERM": "xterm-256color",
            "ASAN_OPTIONS": "log_path=%s/asan:detect_leaks=1" % self.sanitizer_logs,
            "UBSAN_OPTIONS": "log_path=%s/ubsan:print_stacktrace=1" % self.sanitizer_logs,
        }
        self.env = env
        self._tmux("-f", "/dev/null", "new-session", "-d", "-s", "main", "-x", str(width), "-y", str(height),
                   "-c", self.workdir, "/bin/bash", "--norc", "--noprofile")  # run as it is, through no other shell
        self.shell_pid = int(self.query("#{pane_pid}"))
        self._tmux("set-option", "-g", "default-terminal", term)
        self._tmux("set-option", "-g", "escape-time", "0")
        self._tmux("set-option", "-g", "status", "off")
        self._tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))
        # No history file: the shell would write one into the work folder as it ends.
        self.shell("unset HISTFILE; export PS1='$ ' TERM=%s LANG=%s ASAN_OPTIONS=%s UBSAN_OPTIONS=%s; clear"
                   % (term, env["LANG"], env["ASAN_OPTIONS"], env["UBSAN_OPTIONS"]))
        self.wait_for(lambda s: s.strip() == "$", what="a clean shell prompt")

    # ---- tmux plumbing ----
    def _tmux(self, *args, check=True):
        result = subprocess.run(["tmux", "-S", self.socket] + list(args), capture_output=True, text=True,
                                env=getattr(self, "env", None))
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def close(self):
        """Ends the tmux server and the shell in it, then removes the session's folder."""
        if os.path.exists(self.socket):
            self._tmux("kill-server", check=False)
        # The shell gets its hang-up as the server ends; wait until it is gone,
        # so that nothing it writes as it ends lands in a folder being removed.
        if self.shell_pid is not None:
            deadline = time.time() + 5
            while process_alive(self.shell_pid) and time.time() < deadline:
                time.sleep(0.02)
        shutil.rmtree(self.root, ignore_errors=True)

    # ---- input ----
    def shell(self, command):
        """Types a shell command line and presses Enter."""
        self._tmux("send-keys", "-t", "main", "-l", command)
        self._tmux("send-keys", "-t", "main", "Enter")

    def start(self, *args, env="", redirect="", report=True):
        """Starts the program from the shell: env is put before the command (VAR=value ...),
        redirect after it; with report, the shell prints "[exit N]" when it ends."""
        quoted = " ".join("'%s'" % a.replace("'", "'\\''") for a in [self.program] + list(args))
        command = " ".join(part for part in (env, quoted, redirect) if part)
        self.shell(command + ("; echo \"[exit $?]\"" if report else ""))

    def keys(self, *names):
        """Sends tmux key names (Enter, Escape, F1, Up, C-c, ...), one at a time.

        Keys are spaced wider than the program's 50 ms wait for a lone Esc, as a
        person types them; Esc closely followed by a letter reads as Alt+letter.
        """
        for name in names:
            self._tmux("send-keys", "-t", "main", name)
            time.sleep(0.08)

    def type(self, text):
        self._tmux("send-keys", "-t", "main", "-l", text)

    def raw(self, data):
        """Sends bytes as the terminal would (hex), for escape sequences."""
        self._tmux("send-keys", "-t", "main", "-H", *["%02x" % b for b in data])

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "main", "-x", str(width), "-y", str(height))

    # ---- output ----
    def screen(self):
        return self._tmux("capture-pane", "-p", "-t", "main")

    def lines(self):
        text = self.screen().split("\n")
        return (text + [""] * 25)[:25]

    def row(self, number):
        return self.lines()[number]

    def styled_row(self, number):
        """One row with its SGR escapes, to check colors."""
        return self._tmux("capture-pane", "-p", "-e", "-t", "main", "-S", str(number), "-E", str(number)).rstrip("\n")

    def query(self, fmt):
        return self._tmux("display-message", "-p", "-t", "main", fmt).strip()

    def cursor(self):
        x, y = self.query("#{cursor_x},#{cursor_y}").split(",")
        return int(y), int(x)

    def alternate_screen(self):
        return self.query("#{alternate_on}") == "1"

    def cursor_visible(self):
        return self.query("#{cursor_flag}") == "1"

    def tty_flags(self):
        """The pane terminal's modes (icanon, -echo, ...), read from outside while the program runs.

        At the shell prompt they are the line editor's own; use shell_tty_flags there."""
        tty = self.query("#{pane_tty}")
        result = subprocess.run(["stty", "-F", tty, "-a"], capture_output=True, text=True, check=True)
        return set(re.split(r"[\s;]+", result.stdout))

    def shell_tty_flags(self):
        """The terminal's modes as a command started from the shell finds them."""
        self.shell("echo STTY=$(stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?(icanon|echo|isig)' | tr '\\n' ' ')=END")
        pattern = re.compile(r"^STTY=(.*)=END$", re.M)
        settled = self.wait_for(lambda s: pattern.search(s) is not None, what="stty output")
        return set(pattern.search(settled).group(1).split())

    def record_output(self, path):
        """Copies everything written to the pane from now on into a file."""
        self._tmux("pipe-pane", "-O", "-t", "main", "cat > '%s'" % path)

    def wait_for(self, predicate, timeout=DEFAULT_TIMEOUT, what="the expected screen"):
        if isinstance(predicate, str):
            text = predicate
            predicate = lambda s: text in s
            what = repr(text)
        deadline = time.time() + timeout
        while True:
            screen = self.screen()
            if predicate(screen):
                return screen
            if time.time() > deadline:
                raise AssertionError("timed out waiting for %s; screen was:\n%s" % (what, screen))
            time.sleep(0.05)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to end; returns its exit status."""
        pattern = re.compile(r"^\[exit (\d+)\]$", re.M)
        screen = self.wait_for(lambda s: pattern.search(s) is not None, timeout, "the program to end")
        return int(pattern.search(screen).group(1))

    def program_pids(self):
        """The program's processes started from this session's shell (not other tests')."""
        shell_pid = self.query("#{pane_pid}")
        result = subprocess.run(["pgrep", "-P", shell_pid, "-f", "%s( |$)" % re.escape(self.program)],
                                capture_output=True, text=True)
        return [int(p) for p in result.stdout.split()]

    def signal_program(self, signal_number):
        pids = self.program_pids()
        if not pids:
            raise AssertionError("the program is not running")
        for pid in pids:
            os.kill(pid, signal_number)

    def sanitizer_reports(self):
        reports = []
        for name in os.listdir(self.sanitizer_logs):
            with open(os.path.join(self.sanitizer_logs, name), errors="replace") as f:
                reports.append(f.read())
        return reports


def writes_unnamed_output(pids, directory):
    """True when one of the processes has an unnamed output (O_TMPFILE) open in the folder."""
    prefix = os.path.realpath(directory) + "/#"
    for pid in pids:
        try:
            fds = os.listdir("/proc/%d/fd" % pid)
            if any(os.readlink("/proc/%d/fd/%s" % (pid, fd)).startswith(prefix) for fd in fds):
                return True
        except PermissionError:
            # The program makes itself undumpable (no core file may hold a
            # key), which leaves its descriptors to root alone.
            raise unittest.SkipTest("seeing the output being written needs root")
        except OSError:
            continue
    return False


class ScratchDirTestCase(unittest.TestCase):
    """Runs the program without a terminal, in a fresh folder of its own."""

    prefix = "clkbx-"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.prefix)
        # A cleanup, not tearDown: it runs after a skip in a subclass's setUp
        # too, and after whatever is registered later (an unmount) is undone.
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


class E2ETestCase(unittest.TestCase):
    """Gives each test a fresh tmux session; fails a test whose run left sanitizer reports."""

    program = None
    term = "tmux-256color"

    def setUp(self):
        self.tmux = Tmux(self.program, term=self.term)
        # Closed also when a subclass's setUp fails or skips after this point.
        self.addCleanup(self.tmux.close)

    # ---- files in the session's work folder ----
    def path(self, name):
        return os.path.join(self.tmux.workdir, name)

    def write_file(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read_file(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    # ---- the program's screens ----
    def start_to_menu(self, *args, env=""):
        self.tmux.start(*args, env=env)
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        return self.tmux.wait_for(MENU_TITLES)

    def encrypt_by_name(self, source, destination):
        """From the menu, Encrypt > Type Name with SOURCE, the options form's destination DESTINATION."""
        self.tmux.keys("Home", "e", "t")
        self.tmux.wait_for("Name of file to modify?")
        self.tmux.keys("C-Home")
        self.tmux.type(source)
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: "Encrypt File" in s and "Destination: " in s, what="the options form")
        self.tmux.keys("C-Home")
        self.tmux.type(destination)
        self.tmux.keys("Enter")

    def open_listing(self, menu_key, title, env=""):
        """From the start, a command's SelectMenu onto the folder DATA of the work folder."""
        self.tmux.start(env=env)
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys(menu_key, "s")
        self.tmux.wait_for(title)
        self.tmux.type("\\DATA")  # onto the proposed current directory
        self.tmux.keys("Enter")

    def list_row(self, name):
        """The list part (34 columns) of the row that shows a name."""
        for line in self.tmux.lines()[5:20]:
            if name in line[:35]:
                return line[1:35]
        return None

    def quit(self):
        # Home closes any open pull-down; at bar level Esc opens the Quit pull-down.
        self.tmux.keys("Home", "Escape")
        self.tmux.wait_for("Exit-DOS")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)

    def show_title_help(self):
        """F1 on the title screen shows the real help page, not a message that the files are missing."""
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("F1")
        self.tmux.wait_for(lambda s: "Welcome to Cloakbox Lite" in s and "Location 1 page 1 of 1." in s,
                           what="the title screen's help")
        self.assertNotIn("Error opening", self.tmux.screen())

    def wait_for_all(self, *texts):
        # The screen is sent out while it is being drawn (windows explode
        # open), so every text looked for must be waited for, not just the first.
        return self.tmux.wait_for(lambda s: all(text in s for text in texts), what="all of %r" % (texts,))

    def tearDown(self):
        reports = self.tmux.sanitizer_reports()
        self.assertEqual(reports, [], "sanitizer reports:\n" + "\n".join(reports))


class MenuTestCase(E2ETestCase):
    """Tests that read the menu's help strip (the screen's 24th row)."""

    def wait_strip(self, text):
        self.tmux.wait_for(lambda s: text in (s.split("\n") + [""] * 25)[23], what="strip %r" % text)


def main():
    import sys
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-clkbx" % sys.argv[0])
    E2ETestCase.program = sys.argv.pop(1)
    unittest.main(verbosity=2)
