"""The menu bar, context help, the on-line manual and the configuration file,
driven in a real terminal."""

import os
import re

from tmux_driver import MENU_TITLES, MenuTestCase, PRESS_ANY_KEY, main


def config_image(border=3, main_bg=0, secondary_bg=4, alternate_bg=1, main_text=14, secondary_text=3,
                 sound=b"Y", help_path=b""):
    image = bytearray(484)
    image[1:7] = bytes([border, main_bg, secondary_bg, alternate_bg, main_text, secondary_text])
    image[8] = 4
    image[10] = sound[0]
    image[11:11 + len(help_path)] = help_path
    image[482] = 5
    return bytes(image)


class MenuBar(MenuTestCase):
    def test_navigation_hot_keys_and_wrap_around(self):
        self.start_to_menu()
        self.wait_strip("On-Line manual.")
        self.tmux.keys("Left")  # from the first title to the last
        self.wait_strip("Quit and exit to DOS.")
        self.tmux.keys("Right")  # and back round to the first
        self.wait_strip("On-Line manual.")
        self.tmux.keys("i")  # hot key: the Install pull-down opens on its first item
        self.wait_strip("Retain changes, save them to disk")
        self.tmux.keys("Up")  # from the first item to the last
        self.wait_strip("Load and use the defaults in the local configuration file (CLKBX.CNF).")
        self.tmux.keys("Down")
        self.wait_strip("Retain changes")
        self.tmux.keys("Right")  # the open pull-down moves to the next menu
        self.tmux.wait_for("Exit-DOS")
        self.wait_strip("Exit Cloakbox Lite and return to DOS.")
        self.tmux.keys("Home")  # closes it and goes to the first title
        self.wait_strip("On-Line manual.")
        self.assertNotIn("Exit-DOS", self.tmux.screen())
        self.quit()

    def test_ctrl_c_at_the_title_goes_on_to_the_menu(self):
        self.tmux.start()
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("C-c")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("C-c")  # in the menu: a refused key, nothing more
        self.assertIsNone(re.search(r"^\[exit", self.tmux.screen(), re.M))
        self.quit()

    def test_quit_restores_the_terminal(self):
        self.tmux.shell("echo BEFORE-START")
        self.tmux.wait_for("BEFORE-START")
        self.start_to_menu()
        self.tmux.keys("q")
        self.tmux.wait_for("Exit-DOS")
        self.tmux.keys("e")
        self.assertEqual(self.tmux.wait_exit(), 0)
        self.assertIn("BEFORE-START", self.tmux.screen())
        self.assertFalse(self.tmux.alternate_screen())
        self.assertTrue(self.tmux.cursor_visible())


class HelpAndManual(MenuTestCase):
    def test_f1_at_the_menu_and_inside_the_help_viewer(self):
        self.start_to_menu()
        self.tmux.keys("F1")
        self.tmux.wait_for(lambda s: "Location 20 page 1 of 2." in s and "Context Sensitive Help" in s,
                           what="the first help page")
        self.tmux.keys("F1")  # inside help F1 is the next page, not help again
        self.tmux.wait_for("Location 21 page 2 of 2.")
        self.tmux.keys("F1")  # past the last page the viewer ends
        self.tmux.wait_for(MENU_TITLES)
        self.wait_strip("On-Line manual.")
        self.quit()

    def test_manual_pages_with_page_keys(self):
        self.start_to_menu()
        self.tmux.keys("m", "s")  # Manual > SalesLit: locations 900 to 909
        self.tmux.wait_for(lambda s: "Location 900 page 1 of 10." in s and "On-Line Users' Manual" in s,
                           what="the manual's first page")
        steps = [("PgDn", "Location 901 page 2 of 10."), ("PgUp", "Location 900 page 1 of 10."),
                 ("PgUp", "Location 909 page 10 of 10."), ("PgDn", "Location 900 page 1 of 10."),
                 ("End", "Location 909 page 10 of 10."), ("Home", "Location 900 page 1 of 10.")]
        for key, footer in steps:
            self.tmux.keys(key)
            self.tmux.wait_for(footer)
        self.tmux.keys("F1")  # help on the manual viewer itself, then back to the same page
        self.tmux.wait_for("Location 5 page 1 of 1.")
        self.tmux.keys("Escape")
        self.tmux.wait_for("Location 900 page 1 of 10.")
        self.tmux.keys("Escape")
        self.tmux.wait_for(MENU_TITLES)
        self.wait_strip("Sales literature")  # the menu reopens on the command just run
        self.quit()

    def test_missing_help_directory_gives_the_messages(self):
        self.write_file("CLKBX.CNF", config_image(help_path=b"C:\\NOPE"))
        self.start_to_menu()
        self.tmux.keys("F1")
        self.wait_for_all("No help available for this help location.",
                          "Please ensure CLKBXHLP.TXT and CLKBXHLP.INX are in default directory.",
                          "Installed path: C:\\NOPE")
        self.tmux.keys("Escape")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("m", "h")  # Manual > History
        self.wait_for_all("Error opening CLKBXMAN.TXT for this manual location!",
                          "Some versions of CLKBX may not include the manual due to space limitations!")
        self.tmux.keys("Escape")
        self.tmux.wait_for(MENU_TITLES)
        self.quit()

    def test_help_text_comes_from_the_directory_of_its_index(self):
        # An index in the current directory is never read against the text
        # beside the program: its offsets belong to a text that is missing.
        with open(os.path.join(os.path.dirname(self.tmux.program), "CLKBXHlp.INX"), "rb") as f:
            self.write_file("CLKBXHlp.INX", f.read())
        self.start_to_menu()
        self.tmux.keys("F1")
        self.wait_for_all("Error opening CLKBXHLP.TXT!  Both CLKBXHLP.TXT AND CLKBXHLP.INX must",
                          "Location 20 page 1 of 2.")
        self.tmux.keys("Escape")
        self.tmux.wait_for(MENU_TITLES)
        self.quit()


class Configuration(MenuTestCase):
    GREEN_BACKGROUND = "\x1b[42m"
    BLUE_BACKGROUND = "\x1b[44m"

    def test_without_a_file_the_defaults_are_used(self):
        self.start_to_menu()
        self.assertIn(self.BLUE_BACKGROUND, self.tmux.styled_row(1))
        self.quit()

    def test_one_argument_names_the_configuration_file(self):
        self.write_file("GREEN.CNF", config_image(alternate_bg=2))
        self.start_to_menu("GREEN.CNF")
        self.assertIn(self.GREEN_BACKGROUND, self.tmux.styled_row(1))
        self.quit()

    def test_two_arguments_are_both_ignored(self):
        self.write_file("GREEN.CNF", config_image(alternate_bg=2))
        self.write_file("CLKBX.CNF", config_image(alternate_bg=5))
        self.start_to_menu("GREEN.CNF", "GREEN.CNF")
        self.assertIn("\x1b[45m", self.tmux.styled_row(1))  # CLKBX.CNF's magenta
        self.quit()

    def test_a_file_of_the_wrong_size_leaves_the_defaults(self):
        self.write_file("CLKBX.CNF", config_image(alternate_bg=2)[:483])
        self.start_to_menu()
        self.assertIn(self.BLUE_BACKGROUND, self.tmux.styled_row(1))
        self.quit()


if __name__ == "__main__":
    main()
