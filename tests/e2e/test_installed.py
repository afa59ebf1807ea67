"""The installed tree: cmake --install of the build, the program started from
another directory finding its help and manual in share/clkbx, the manual page,
the completion and the documents beside it."""

import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile

from tmux_driver import E2ETestCase, HELP_FILES, MENU_TITLES, PRESS_ANY_KEY, main


def config_image(help_path):
    image = bytearray(484)
    image[1:7] = bytes([3, 0, 4, 1, 14, 3])
    image[8] = 4
    image[10] = ord("N")
    image[11:11 + len(help_path)] = help_path
    image[482] = 5
    return bytes(image)


def help_index(*records):
    """A 50-record index: (location id, offset) pairs, the rest unused."""
    image = b"".join(struct.pack("<hI", location, offset) for location, offset in records)
    return image + struct.pack("<hI", -1, 0) * (50 - len(records))


class Installed(E2ETestCase):
    prefix = None

    @classmethod
    def setUpClass(cls):
        # The program the tests receive sits at the top of its build tree.
        build = os.path.dirname(os.path.abspath(cls.program))
        cls.prefix = tempfile.mkdtemp(prefix="clkbx-prefix-")
        cls.addClassCleanup(shutil.rmtree, cls.prefix, ignore_errors=True)
        subprocess.run(["cmake", "--install", build, "--prefix", cls.prefix], check=True, capture_output=True)

    def setUp(self):
        super().setUp()
        self.tmux.program = os.path.join(self.prefix, "bin", "clkbx")

    def quit_from_title(self):
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("q", "e")
        self.assertEqual(self.tmux.wait_exit(), 0)

    def test_the_tree_holds_the_program_its_help_the_manual_page_and_the_documents(self):
        installed = sorted(os.path.relpath(os.path.join(top, name), self.prefix)
                           for top, _, names in os.walk(self.prefix) for name in names)
        # The documents as they stand in the tree: doc/'s pages, not its working notes.
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        pages = [os.path.relpath(path, os.path.join(source, "doc"))
                 for path in glob.glob(os.path.join(source, "doc", "*.md")) +
                 glob.glob(os.path.join(source, "doc", "decisions", "*.md"))]
        self.assertEqual(installed, sorted(["bin/clkbx", "share/man/man1/clkbx.1.gz",
                                            "share/bash-completion/completions/clkbx",
                                            "share/zsh/site-functions/_clkbx",
                                            "share/fish/vendor_completions.d/clkbx.fish"] +
                                           ["share/doc/clkbx/" + name
                                            for name in ["README.md", "CHANGELOG.md", "LICENSE"] + pages] +
                                           ["share/clkbx/" + name for name in HELP_FILES]))
        self.assertTrue(os.access(os.path.join(self.prefix, "bin", "clkbx"), os.X_OK))
        page = os.path.join(self.prefix, "share", "man", "man1", "clkbx.1.gz")
        if shutil.which("groff"):
            with gzip.open(page, "rt") as f:
                source = f.read()
            rendered = subprocess.run(["groff", "-man", "-Tutf8", "-ww"], input=source, capture_output=True, text=True)
            self.assertEqual(rendered.stderr, "", "the manual page renders without a warning")
            text = re.sub(".\b", "", rendered.stdout)  # bold and underline are overstruck
            for heading in ("SYNOPSIS", "EXIT STATUS", "FILES", "SECURITY", "EXAMPLES", "BUGS", "--key-file FILE"):
                self.assertIn(heading, text)

    def test_started_from_another_directory_it_shows_its_help_and_manual(self):
        self.assertEqual(os.listdir(self.tmux.workdir), [])  # nothing to find in the current directory
        self.tmux.start()
        self.show_title_help()
        self.tmux.keys("Escape")
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("m", "s")  # Manual > SalesLit
        self.tmux.wait_for(lambda s: "Location 900 page 1 of 10." in s and "On-Line Users' Manual" in s,
                           what="the manual's first page")
        self.tmux.keys("Escape")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("Home", "Escape")
        self.tmux.wait_for("Exit-DOS")
        self.tmux.keys("Enter")
        self.assertEqual(self.tmux.wait_exit(), 0)

    def test_a_configured_help_path_comes_before_the_installed_files(self):
        own = os.path.join(self.tmux.workdir, "MYHELP")
        os.mkdir(own)
        with open(os.path.join(own, "CLKBXHlp.INX"), "wb") as f:
            f.write(help_index((1, 0)))
        with open(os.path.join(own, "CLKBXHlp.TXT"), "wb") as f:
            f.write(b"Help from the configured path.\r\n#")
        with open(os.path.join(self.tmux.workdir, "CLKBX.CNF"), "wb") as f:
            f.write(config_image(b"MYHELP"))
        self.tmux.start()
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("F1")
        self.tmux.wait_for(lambda s: "Help from the configured path." in s and "Location 1 page 1 of 1." in s,
                           what="the help of the configured path")
        self.assertNotIn("Welcome to Cloakbox Lite", self.tmux.screen())
        self.tmux.keys("Escape")
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.quit_from_title()


if __name__ == "__main__":
    main()
