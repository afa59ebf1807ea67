"""The completion for bash, zsh and fish: each shell, with the script the
build made for it, offers the same candidates for options, their values and
file operands, checked against the options the program itself lists in
--help. bash sources its script; zsh loads its own through compinit from a
folder of $fpath, fish from its fish_complete_path, each completing typed
lines at an interactive prompt or through `complete -C`."""

import os
import re
import shutil
import subprocess
import shlex
import sys
import tempfile
import unittest

import shell_completion

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "clkbx.bash-completion")
ALL_OPTIONS = ["--config", "--decrypt", "--encrypt", "--force", "--help", "--json", "--key-file", "--key-slot",
               "--method", "--no-clobber", "--output-dir", "--preserve", "--quiet", "--recursive", "--stats",
               "--suffix", "--version", "--wipe", "--wipe-source", "--yes"]
SLOTS = [str(n) for n in range(1, 11)] + list("ABCDEFGHIJ")


SHELLS = ("bash", "zsh", "fish")


def complete(program, cases, cwd):
    """Each shell's candidates for each case: the words after the program's
    name as bash splits them, the cursor on the last."""
    build = os.path.dirname(os.path.abspath(program))
    home = tempfile.mkdtemp(prefix="clkbx-shells-")
    try:
        lines = [shell_completion.line_of(words) for words in cases]
        return {
            "bash": shell_completion.bash("source " + shlex.quote(SCRIPT), cases, cwd),
            "zsh": shell_completion.zsh(os.path.join(build, "packaging", "zsh"), lines, cwd, home),
            "fish": shell_completion.fish(build, lines, cwd, home,
                                          completion_dir=os.path.join(build, "packaging", "fish")),
        }
    finally:
        shutil.rmtree(home, ignore_errors=True)


class Completion(unittest.TestCase):
    program = None

    def folder(self):
        folder = tempfile.mkdtemp(prefix="clkbx-completion-")
        self.addCleanup(shutil.rmtree, folder)
        return folder

    def assert_offered(self, cases, cwd=None):
        """Each shell offers each case's candidates, with the cursor on its last word."""
        offered = complete(self.program, [words for words, _ in cases], cwd or self.folder())
        for shell in SHELLS:
            for (words, expected), found in zip(cases, offered[shell], strict=True):
                with self.subTest(shell=shell, words=words):
                    self.assertEqual(found, expected)

    def test_every_option_of_the_help_text_is_offered_after_two_dashes(self):
        usage = subprocess.run([self.program, "--help"], capture_output=True, text=True, check=True).stdout
        listed = sorted(set(re.findall(r"--[a-z][a-z-]*", usage)))
        self.assert_offered([(["--"], listed)])
        self.assertEqual(listed, ALL_OPTIONS)

    def test_values_and_options_by_command(self):
        cases = [
            (["--method", ""], [str(n) for n in range(1, 6)]),
            (["--encrypt", "--method", "="], [str(n) for n in range(1, 6)]),
            (["--decrypt", "--key-slot", ""], sorted(SLOTS)),
            (["--decrypt", "--key-slot", "1"], ["1", "10"]),
            (["--key-slot", "=", "C"], ["C"]),
            # Once a command is given: only its own options, not those already given, and --.
            (["--stats", "-"], ["--", "--json", "--quiet"]),
            (["--wipe", "--quiet", "--"], ["--", "--yes"]),
            (["--encrypt", "--method", "3", "--"],
             ["--", "--config", "--force", "--key-file", "--key-slot", "--no-clobber", "--output-dir", "--preserve",
              "--quiet", "--recursive", "--suffix", "--wipe-source"]),
            # A suffix is any text: nothing is offered for it.
            (["--encrypt", "--suffix", ""], []),
            (["-eS", ""], []),
            (["--method=3", "--decrypt", "--force", "--key"], ["--key-file", "--key-slot"]),
            # A value that looks like an option is still the value.
            (["--encrypt", "--key-file", "--", "--m"], ["--method"]),
            (["--help", "-"], []),
            # Short options, alone or bundled: a value letter takes the next word unless the rest of its own.
            (["-m", ""], [str(n) for n in range(1, 6)]),
            (["-s", "--"], ["--", "--json", "--quiet"]),
            (["-wq", "--"], ["--", "--yes"]),
            (["-efm", "4", "--"], ["--", "--config", "--key-file", "--key-slot", "--no-clobber", "--output-dir",
                                   "--preserve", "--quiet", "--recursive", "--suffix", "--wipe-source"]),
            (["-m3", "-d", "--key"], ["--key-file", "--key-slot"]),
            (["-ekkey.txt", "--m"], ["--method"]),
            (["-h", "-"], []),
            (["-V", "-"], []),
        ]
        self.assert_offered(cases)

    def test_file_names_for_operands_and_file_values(self):
        folder = self.folder()
        for name in ("report.txt", "report enc", "-dash", "key.txt"):
            open(os.path.join(folder, name), "w").close()
        os.mkdir(os.path.join(folder, "rdir"))
        cases = [
            (["--encrypt", "rep"], ["report enc", "report.txt"]),
            (["--stats", "report.txt", "r"], ["rdir", "report enc", "report.txt"]),
            (["--encrypt", "--key-file", "k"], ["key.txt"]),
            (["--decrypt", "--key-file", "=", "k"], ["key.txt"]),
            (["-dfk", "k"], ["key.txt"]),
            (["-k", "key.txt", "-e", "r"], ["rdir", "report enc", "report.txt"]),
            (["--config", ""], ["-dash", "key.txt", "rdir", "report enc", "report.txt"]),
            # After -- a name that begins with - is a file, not an option.
            (["--wipe", "--", "-"], ["-dash"]),
            (["r"], ["rdir", "report enc", "report.txt"]),  # the full screen's configuration file
        ]
        self.assert_offered(cases, folder)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-clkbx" % sys.argv[0])
    Completion.program = sys.argv.pop(1)
    unittest.main(verbosity=2)
