"""The Install menu in a real terminal: the five editing screens, Retain and
Load&Use, with the configuration files they write and read on disk."""

import os
import re
import stat

from tmux_driver import E2ETestCase, MENU_TITLES, PRESS_ANY_KEY, main

RETAIN_STRIP = "Retain changes, save them to disk"

# Terminal background codes of IBM colors: black, blue, green, red, magenta.
BG_BLACK, BG_BLUE, BG_GREEN, BG_RED, BG_MAGENTA = "\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[41m", "\x1b[45m"


def config_image(colors=(3, 0, 4, 1, 14, 3), sound=b"Y", method=5, marker=0):
    image = bytearray(484)
    image[0] = marker
    image[1:7] = bytes(colors)
    image[8] = 4
    image[10] = sound[0]
    image[482] = method
    return bytes(image)


class InstallTestCase(E2ETestCase):
    def back_on_retain(self):
        self.tmux.wait_for(lambda s: RETAIN_STRIP in self.tmux.lines()[23], what="the menu back on Retain")

    def type_name(self, name):
        """Replaces the proposed configuration name and confirms it."""
        self.tmux.keys("C-Home")
        self.tmux.type(name)
        self.tmux.wait_for("Configuration file? " + name)
        self.tmux.keys("Enter")


class EditingScreens(InstallTestCase):
    def test_colors_change_shows_in_the_sample_only(self):
        self.start_to_menu()
        self.tmux.keys("i", "c")
        self.tmux.wait_for("Press Escape to exit.")
        self.tmux.keys("Down", "2")  # main background: green
        self.tmux.keys("C-d")
        self.tmux.wait_for("This is the secondary text color on the alternate background color")
        sample = self.tmux.styled_row(16)
        self.assertIn("This is the main text color on the main background color", sample)
        self.assertIn(BG_GREEN + " This is the main", sample)
        # The Colors screen above keeps the live colors: blue dialog, red Ctrl+D.
        self.assertIn(BG_BLUE, self.tmux.styled_row(5))
        self.tmux.keys("x")
        self.tmux.wait_for(lambda s: "Installed Colors" not in s, what="the sample closed")
        # Still on the main background: 9 is out of its range, the 2 stays.
        self.tmux.keys("9", "Enter")
        self.tmux.wait_for(lambda s: self.tmux.row(7)[40] == "\u25ba", what="the marker on the next field")
        self.assertEqual(self.tmux.row(6)[42], "2")
        self.tmux.keys("Escape")
        self.back_on_retain()
        # Nothing is live before Retain: the backdrop stays black.
        self.assertIn(BG_BLACK, self.tmux.styled_row(15))
        self.assertNotIn(BG_GREEN, self.tmux.styled_row(15))
        self.quit()

    def test_sound_paths_keys_and_default_method_keep_their_edits(self):
        self.start_to_menu()
        # Sound: n turns beeps off, the next visit shows it.
        self.tmux.keys("i", "s")
        self.tmux.wait_for("Current default is Y.")
        self.tmux.keys("n")
        self.back_on_retain()
        self.tmux.keys("s")
        self.tmux.wait_for("Current default is N.")
        self.tmux.keys("Escape")
        self.back_on_retain()

        # Paths: typed as it is, no upper-casing.
        self.tmux.keys("p")
        self.tmux.wait_for("Path? ")
        self.tmux.type("C:\\help\\dir")
        self.tmux.wait_for("Path? C:\\help\\dir")
        self.tmux.keys("Enter")
        self.back_on_retain()
        self.tmux.keys("p")
        self.tmux.wait_for("Path? C:\\help\\dir")
        self.tmux.keys("Escape")
        self.back_on_retain()

        # Keys: B edited, Up round from A to J.
        self.tmux.keys("k")
        self.tmux.wait_for("Use cursor keys to move.")
        self.tmux.keys("Down")
        self.tmux.type("Hunter 2")
        self.tmux.wait_for("Hunter 2")
        self.tmux.keys("Enter", "Up", "Up", "Up")
        self.tmux.type("last")
        self.tmux.wait_for("last")
        self.tmux.keys("Enter", "Escape")
        self.back_on_retain()
        self.tmux.keys("k")
        self.tmux.wait_for("Use cursor keys to move.")
        lines = self.tmux.lines()
        self.assertIn("   B    Hunter 2", lines[10])
        self.assertIn("   J    last", lines[18])
        self.tmux.keys("Escape")
        self.back_on_retain()

        # DefaultM: an emptied field keeps 5; 3 is taken.
        self.tmux.keys("d")
        self.tmux.wait_for("New method (1-5)? 5")
        self.tmux.keys("Delete", "Enter")
        self.back_on_retain()
        self.tmux.keys("d")
        self.tmux.wait_for("New method (1-5)? 5")
        self.tmux.keys("3")
        self.tmux.keys("Enter")
        self.back_on_retain()
        self.tmux.keys("d")
        self.tmux.wait_for("New method (1-5)? 3")
        self.tmux.keys("Escape")
        self.back_on_retain()

        # Retain saves every edit: sound N, the path, the keys, method 3.
        self.tmux.keys("r")
        self.tmux.wait_for("Configuration file? CLKBX.CNF")
        self.tmux.keys("Enter")
        self.back_on_retain()
        image = self.read_file("CLKBX.CNF")
        self.assertEqual(len(image), 484)
        self.assertEqual(image[10:11], b"N")
        self.assertEqual(image[11:23], b"C:\\help\\dir\0")
        self.assertEqual(image[72 + 41:72 + 41 + 9], b"Hunter 2\0")
        self.assertEqual(image[72 + 9 * 41:72 + 9 * 41 + 5], b"last\0")
        self.assertEqual(image[482:484], b"\x03\x00")
        self.quit()

    def test_a_method_of_zero_shows_as_zero_and_stays(self):
        self.write_file("CLKBX.CNF", bytes(484))
        self.start_to_menu()
        self.tmux.keys("i", "d")
        self.tmux.wait_for("New method (1-5)? 0")
        self.tmux.keys("Enter")
        self.back_on_retain()
        self.tmux.keys("d")
        self.tmux.wait_for("New method (1-5)? 0")
        self.tmux.keys("Escape")
        self.back_on_retain()
        self.quit()


class RetainAndLoad(InstallTestCase):
    def test_retain_right_after_start_writes_the_defaults_owner_only(self):
        self.start_to_menu()
        self.tmux.keys("i")
        self.back_on_retain()
        self.tmux.keys("Enter")
        self.tmux.wait_for("Save Configuration File")
        self.tmux.wait_for("Configuration file? CLKBX.CNF")
        self.tmux.keys("Enter")
        self.back_on_retain()
        self.assertEqual(self.read_file("CLKBX.CNF"), config_image())
        self.assertEqual(stat.S_IMODE(os.stat(self.path("CLKBX.CNF")).st_mode), 0o600)
        self.assertEqual(sorted(os.listdir(self.tmux.workdir)), ["CLKBX.CNF"])
        self.quit()

    def test_retain_asks_before_replacing_a_file_that_is_no_configuration(self):
        # A natural first try to encrypt a file names the configuration file.
        self.write_file("notes.txt", b"my notes\n")
        self.tmux.start("notes.txt", redirect="2>said.txt")
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("i")
        self.back_on_retain()
        for answer, proposed in (("n", "notes.txt"), ("Escape", "NOTES.TXT")):
            self.tmux.keys("Enter")
            self.tmux.wait_for("Configuration file? " + proposed)
            self.tmux.keys("Enter")
            self.wait_for_all("Not a Configuration File", "NOTES.TXT",
                              "is not a configuration file.  Saving would replace everything in it",
                              "OK to replace it (Y/N)?")
            self.tmux.keys(answer)
            self.back_on_retain()
            self.assertNotIn("Not a Configuration File", self.tmux.screen())
            self.assertEqual(self.read_file("notes.txt"), b"my notes\n")
        self.quit()
        self.assertEqual(self.read_file("said.txt"),
                         b"clkbx: 'notes.txt' is not a configuration file; the defaults were used.\n"
                         b"clkbx: to encrypt a file: clkbx -e 'notes.txt' DEST (see clkbx --help)\n")
        self.assertEqual(sorted(os.listdir(self.tmux.workdir)), ["notes.txt", "said.txt"])

    def test_retain_on_a_full_disk_keeps_the_old_file(self):
        old = config_image(colors=(1, 2, 3, 4, 5, 6))
        self.write_file("CLKBX.CNF", old)
        # A file-size limit of 0: every write to a file fails, as on a full disk.
        self.tmux.shell("(ulimit -f 0; exec '%s'); echo \"[exit $?]\"" % self.tmux.program)
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("i", "Enter")
        self.tmux.wait_for("Configuration file? CLKBX.CNF")
        self.tmux.keys("Enter")
        screen = self.tmux.wait_for("Correct the problem and try to save again!  Press any key to continue.")
        self.assertIn("Disk error!  Couldn't save CLKBX.CNF!", screen)
        self.assertIn("Are you out of disk space?  Do you have a write protect on the diskette?", screen)
        self.assertEqual(self.read_file("CLKBX.CNF"), old)
        self.assertEqual(sorted(os.listdir(self.tmux.workdir)), ["CLKBX.CNF"])
        self.tmux.keys("x")
        self.back_on_retain()
        self.quit()

    def test_load_use_makes_a_file_live_and_reports_a_bad_one(self):
        self.write_file("OTHER.CNF", config_image(colors=(12, 6, 5, 2, 15, 11)))
        self.write_file("SHORT.CNF", config_image()[:483])
        self.start_to_menu()
        self.assertIn(BG_BLUE, self.tmux.styled_row(1))
        self.tmux.keys("i", "l")
        self.tmux.wait_for("Read Configuration File")
        self.type_name("short.cnf")
        screen = self.tmux.wait_for("Correct the problem and try again!  Press any key to continue.")
        self.assertIn("Disk error or bad config file!  Couldn't read SHORT.CNF!", screen)
        self.tmux.keys("x")
        self.tmux.wait_for(lambda s: "Load and use" in self.tmux.lines()[23], what="the menu back on Load&Use")

        self.tmux.keys("Enter")
        self.tmux.wait_for("Configuration file? SHORT.CNF")
        self.type_name("other.cnf")
        # The menu comes back in the file's colors: green bar, magenta highlight.
        self.tmux.wait_for(lambda s: BG_GREEN in self.tmux.styled_row(1), what="the menu bar in green")
        self.assertIn(BG_MAGENTA + "Install ", self.tmux.styled_row(1))
        self.quit()


class NoColor(InstallTestCase):
    COLOR_CODE = re.compile(r"\x1b\[[0-9;]*?\b(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;|m)")

    def start_with(self, no_color):
        self.tmux.start(env="NO_COLOR=%s" % no_color)
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)

    def retain(self):
        self.tmux.keys("i")
        self.back_on_retain()
        self.tmux.keys("Enter")
        self.tmux.wait_for("Configuration file? CLKBX.CNF")
        self.tmux.keys("Enter")
        self.back_on_retain()
        return self.read_file("CLKBX.CNF")

    def test_set_it_gives_the_monochrome_defaults_and_no_color(self):
        self.start_with("1")
        rows = [self.tmux.styled_row(number) for number in range(25)]
        self.assertFalse([row for row in rows if self.COLOR_CODE.search(row)])
        self.assertIn("\x1b[7m", "".join(rows), "the highlight in reverse video")
        self.assertEqual(self.retain(), config_image(colors=(15, 1, 7, 1, 8, 0)))
        self.quit()

    def test_empty_it_changes_nothing(self):
        self.start_with("")
        self.assertIn(BG_BLACK, self.tmux.styled_row(1))
        self.assertEqual(self.retain(), config_image())
        self.quit()

    def test_a_configuration_file_still_gives_its_colors(self):
        image = config_image(colors=(12, 6, 5, 2, 15, 11))
        self.write_file("CLKBX.CNF", image)
        self.start_with("1")
        self.assertEqual(self.retain(), image)
        self.quit()


if __name__ == "__main__":
    main()
