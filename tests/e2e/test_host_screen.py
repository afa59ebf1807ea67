"""The full screen on a real host: keys sent at the too-small notice are dropped,
'/' and '~' in name fields, a click on the Y of "Output file exists!", and no
mouse sequences for a terminal without a mouse."""

import os
import time

from tmux_driver import E2ETestCase, MENU_TITLES, dos_alias, main

MOUSE_REPORTS = (b"\x1b[?1000", b"\x1b[?1002", b"\x1b[?1003", b"\x1b[?1006")


def sgr_click(row, column):
    """A left-button press and release at a 0-based screen cell, as the terminal reports them."""
    return "\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (column + 1, row + 1, column + 1, row + 1)


class HostScreenTestCase(E2ETestCase):
    def type_name(self, menu_key, name):
        """From the menu bar, a command's Type Name with the field emptied and `name` typed."""
        self.tmux.keys(menu_key, "t")
        self.tmux.wait_for("What file would you like to use?")
        self.tmux.keys("C-Home")
        self.tmux.type(name)


class TooSmall(HostScreenTestCase):
    def test_keys_and_clicks_sent_at_the_notice_do_nothing_when_the_screen_comes_back(self):
        self.start_to_menu()
        time.sleep(0.3)
        before = self.tmux.screen()
        self.tmux.resize(70, 20)
        self.tmux.wait_for("The terminal is too small")
        # Enter would open the Manual pull-down, e and s Encrypt's SelectMenu,
        # the click Encrypt's menu: none of it may act later.
        self.tmux.keys("Enter", "e", "s")
        self.tmux.type(sgr_click(1, 22))
        time.sleep(0.5)
        self.tmux.resize(80, 25)
        self.tmux.wait_for(MENU_TITLES)
        time.sleep(0.8)
        self.assertEqual(self.tmux.screen(), before)
        # Keys typed after the screen came back act as always.
        self.tmux.keys("e")
        self.tmux.wait_for("SelectMenu")
        self.quit()


class NameFields(HostScreenTestCase):
    def setUp(self):
        super().setUp()
        self.data = os.path.join(self.tmux.workdir, "data")
        os.mkdir(self.data)

    def test_a_directory_typed_with_slashes_is_shown_and_listed(self):
        with open(os.path.join(self.data, "a.txt"), "wb") as f:
            f.write(b"z")
        self.start_to_menu()
        self.tmux.keys("e", "s")
        self.tmux.wait_for("Where is the file to encrypt?")
        self.tmux.keys("C-Home")
        self.tmux.type(self.data)  # /tmp/XXXXXXXX/data
        typed = "\\" + self.data[1:].replace("/", "\\")
        self.tmux.wait_for("Working file directory? " + typed)
        self.assertNotIn("/", self.tmux.row(13))
        self.tmux.keys("Enter")
        self.tmux.wait_for("Directory of %s\\*.* with 1 file(s)" % typed.upper())
        self.assertIsNotNone(self.list_row("A.TXT"))
        self.tmux.keys("Escape")
        self.tmux.wait_for(lambda s: "Directory of" not in s, what="the listing to close")
        self.quit()

    def test_an_alias_the_listing_shows_can_be_typed_at_type_name(self):
        content = b"the long-named file\n" * 7
        with open(os.path.join(self.data, "longname-file.txt"), "wb") as f:
            f.write(content)
        self.start_to_menu()
        self.tmux.keys("e", "s")
        self.tmux.wait_for("Where is the file to encrypt?")
        self.tmux.type("\\DATA")
        self.tmux.keys("Enter")
        self.tmux.wait_for("with 1 file(s)")
        alias = dos_alias("longname-file.txt")
        self.assertIsNotNone(self.list_row(alias))
        self.tmux.keys("Escape")
        self.tmux.wait_for(lambda s: "Directory of" not in s, what="the listing to close")

        self.type_name("e", "data/" + alias.lower())
        self.tmux.wait_for("Name of file to modify? data\\" + alias.lower())
        self.tmux.keys("Enter")
        self.wait_for_all("Source: DATA\\" + alias, "Destination:")
        self.tmux.keys("Enter")  # encrypt into the proposed Encrypt.ENC
        self.tmux.wait_for("*** Block 1 ***")
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        names = [n for n in os.listdir(self.tmux.workdir) if n.upper() == "ENCRYPT.ENC"]
        self.assertEqual(len(names), 1, os.listdir(self.tmux.workdir))
        self.assertEqual(os.path.getsize(self.path(names[0])), len(content))
        self.quit()


class OutputExists(HostScreenTestCase):
    def test_a_click_on_the_y_replaces_the_file(self):
        self.write_file("source.txt", b"0123456789" * 30)
        self.write_file("ENCRYPT.ENC", b"old")
        self.start_to_menu()
        self.type_name("e", "source.txt")
        self.tmux.keys("Enter")
        self.tmux.wait_for("Destination:")
        self.tmux.keys("Enter")
        screen = self.wait_for_all("Output file exists!", "(Y/N)? ")
        lines = (screen.split("\n") + [""] * 25)[:25]
        row = next(r for r, line in enumerate(lines) if "(Y/N)?" in line)
        column = lines[row].index("(Y/N)?") + 1
        self.tmux.type(sgr_click(row, column + 1))  # the slash: passed over
        time.sleep(0.3)
        self.assertIn("Output file exists!", self.tmux.screen())
        self.tmux.type(sgr_click(row, column))
        self.tmux.wait_for("*** Block 1 ***")
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.assertEqual(len(self.read_file("ENCRYPT.ENC")), 300)
        self.quit()


class TerminalWithoutMouse(HostScreenTestCase):
    term = "vt100"

    def test_a_vt100_gets_no_mouse_sequences(self):
        recorded = self.path("recorded.out")
        self.tmux.record_output(recorded)
        self.start_to_menu()
        self.assertEqual(self.tmux.query("#{mouse_any_flag}#{mouse_sgr_flag}"), "00")
        self.quit()
        deadline = time.time() + 10
        data = b""
        while b"[exit 0]" not in data and time.time() < deadline:
            time.sleep(0.05)
            with open(recorded, "rb") as f:
                data = f.read()
        self.assertIn(b"[exit 0]", data)
        self.assertIn(b"Cloakbox Lite v1.1", data)  # the program's own output is there
        for sequence in MOUSE_REPORTS:
            self.assertFalse(sequence in data, "%r was sent" % sequence)


if __name__ == "__main__":
    main()
