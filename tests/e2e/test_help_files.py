"""Where the real program finds its help files, and how it copes with odd ones."""

import os
import shutil
import struct
import time

from tmux_driver import E2ETestCase, HELP_FILES, MENU_TITLES, PRESS_ANY_KEY, main


def help_index(*records):
    """A 50-record index: (location id, offset) pairs, the rest unused."""
    image = b"".join(struct.pack("<hI", location, offset) for location, offset in records)
    return image + struct.pack("<hI", -1, 0) * (50 - len(records))


class HelpFiles(E2ETestCase):
    def quit_from_title(self):
        self.tmux.keys("Escape")
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("x")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("q", "e")
        self.assertEqual(self.tmux.wait_exit(), 0)

    def test_help_beside_the_program_in_a_directory_with_awkward_characters(self):
        # Over 100 characters, with a backslash, a double quote and a colon.
        home = os.path.join(self.tmux.workdir, 'odd\\dir "quoted": ' + "x" * 90, "bin")
        os.makedirs(home)
        built = os.path.dirname(self.tmux.program)
        for name in ("clkbx",) + HELP_FILES:
            shutil.copy2(os.path.join(built, name), home)
        self.assertGreater(len(home), 100)
        self.tmux.program = os.path.join(home, "clkbx")  # started from the work folder, not from home
        self.tmux.start()
        self.show_title_help()
        self.quit_from_title()

    def test_several_mebibytes_without_a_page_end_open_at_once(self):
        line = b"A page that never ends: no end mark anywhere in this text.\n"
        with open(os.path.join(self.tmux.workdir, "CLKBXHlp.TXT"), "wb") as f:
            f.write(line * (4 * 1024 * 1024 // len(line)))
        with open(os.path.join(self.tmux.workdir, "CLKBXHlp.INX"), "wb") as f:
            f.write(help_index((1, 0)))
        self.tmux.start()
        self.tmux.wait_for(PRESS_ANY_KEY)
        began = time.monotonic()
        self.tmux.keys("F1")
        self.tmux.wait_for(lambda s: "Location 1 page 1 of 1." in s and "no end mark anywhere" in s,
                           what="the long page", timeout=20)
        self.assertLess(time.monotonic() - began, 10, "the page stops after its first MiB")
        self.quit_from_title()


if __name__ == "__main__":
    main()
