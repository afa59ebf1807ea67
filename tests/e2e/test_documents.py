"""The documents point at what exists: every relative link of the README and
of doc/ reaches a file (and a heading, when it names one), every clkbx command
they show uses only options of --help, and every script they tell you to run
is in the tree."""

import glob
import os
import re
import shlex
import subprocess
import sys
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LINK = re.compile(r"\]\(([^)\s]+)\)")
# A command shown on a line of its own: indented four blanks, or in a fenced block.
COMMAND = re.compile(r"^(?: {4}|\t)(\S.*)$", re.M)
OPTION = re.compile(r"^--?[A-Za-z]")


def documents():
    return [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "doc", "**", "*.md"),
                                                                recursive=True))


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def anchors(path):
    """The anchors a Markdown renderer gives the headings of a page."""
    names = set()
    for heading in re.findall(r"^#+ (.+)$", read(path), re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower().replace("`", ""))
        names.add(slug.replace(" ", "-"))
    return names


def shown_commands(text):
    """Each command a page shows, split into words; pipelines and lists split too."""
    for line in COMMAND.findall(text):
        for part in re.split(r"\s*(?:\||&&|;)\s*", line):
            try:
                words = shlex.split(part, comments=True)
            except ValueError:
                continue
            if words:
                yield words


class Documents(unittest.TestCase):
    program = None

    def test_every_relative_link_reaches_a_file_and_its_heading(self):
        for page in documents():
            for target in LINK.findall(read(page)):
                if re.match(r"[a-z]+:", target):
                    continue
                with self.subTest(page=os.path.relpath(page, ROOT), link=target):
                    path, _, anchor = target.partition("#")
                    resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                    self.assertTrue(os.path.exists(resolved), resolved)
                    if anchor:
                        self.assertIn(anchor, anchors(resolved))

    def test_clkbx_commands_use_only_options_of_the_help(self):
        help_text = subprocess.run([self.program, "--help"], capture_output=True, text=True, check=True).stdout
        # Each option's own line of the help: "  -e, --encrypt ..." or "      --json ...".
        rows = re.findall(r"^  (?:(-[A-Za-z]), |    )(--[a-z][a-z-]*)(=?)", help_text, re.M)
        known = {name for short, long, _ in rows for name in (short, long) if name}
        takes_value = {short for short, _, value in rows if short and value}
        for page in documents():
            for words in shown_commands(read(page)):
                if words[0] != "clkbx":
                    continue
                for word in words[1:]:
                    if word == "--" or not OPTION.match(word):
                        continue
                    # A bundle of short options names each of its letters up to
                    # one that takes a value, which the rest of the word is.
                    names = [word.split("=")[0]] if word.startswith("--") else []
                    for letter in word[1:] if not names else "":
                        names.append("-" + letter)
                        if names[-1] in takes_value:
                            break
                    with self.subTest(page=os.path.relpath(page, ROOT), command=" ".join(words)):
                        for option in names:
                            self.assertIn(option, known)

    def test_scripts_they_tell_you_to_run_are_in_the_tree(self):
        for page in documents():
            for words in shown_commands(read(page)):
                if re.match(r"(tools|bench)/", words[0]):
                    with self.subTest(page=os.path.relpath(page, ROOT), command=words[0]):
                        self.assertTrue(os.access(os.path.join(ROOT, words[0]), os.X_OK), words[0])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-clkbx" % sys.argv[0])
    Documents.program = sys.argv.pop(1)
    unittest.main(verbosity=2)
