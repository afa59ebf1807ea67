"""The bash completion script, sourced into a plain bash: the candidates it
offers for options, their values and file operands, checked against the
options the program itself lists in --help."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging", "clkbx.bash-completion")
ALL_OPTIONS = ["--config", "--decrypt", "--encrypt", "--force", "--help", "--json", "--key-file", "--key-slot",
               "--method", "--no-clobber", "--output-dir", "--preserve", "--quiet", "--recursive", "--stats",
               "--suffix", "--version", "--wipe", "--wipe-source", "--yes"]
SLOTS = [str(n) for n in range(1, 11)] + list("ABCDEFGHIJ")


def complete(words, cwd=None):
    """The candidates the script offers with the cursor on the last of words
    (words as bash splits the line: --name=value is --name, = and value)."""
    script = "source %s\nCOMP_WORDS=(%s)\nCOMP_CWORD=%d\n_clkbx\nprintf '%%s\\n' \"${COMPREPLY[@]}\"\n" % (
        shlex.quote(SCRIPT), " ".join(shlex.quote(w) for w in ["clkbx"] + words), len(words))
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True, text=True,
                            cwd=cwd)
    if result.returncode != 0 or result.stderr:
        raise AssertionError("bash failed (%d): %s" % (result.returncode, result.stderr))
    return sorted(line for line in result.stdout.split("\n") if line)


class Completion(unittest.TestCase):
    program = None

    def test_every_option_of_the_help_text_is_offered_after_two_dashes(self):
        usage = subprocess.run([self.program, "--help"], capture_output=True, text=True, check=True).stdout
        listed = sorted(set(re.findall(r"--[a-z][a-z-]*", usage)))
        self.assertEqual(complete(["--"]), listed)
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
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(complete(words), expected)

    def test_file_names_for_operands_and_file_values(self):
        folder = tempfile.mkdtemp(prefix="clkbx-completion-")
        self.addCleanup(shutil.rmtree, folder)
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
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(complete(words, cwd=folder), expected)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-clkbx" % sys.argv[0])
    Completion.program = sys.argv.pop(1)
    unittest.main(verbosity=2)
