"""FileStat by name in a real terminal: the table of counts, the histogram,
and a name that does not open."""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from tmux_driver import MENU_TITLES, main  # noqa: E402
from test_menu_and_help import MenuTestCase  # noqa: E402


class FileStatByName(MenuTestCase):
    def type_name(self, name):
        self.tmux.keys("f", "t")  # FileStat > Type Name
        self.tmux.wait_for("Name of file to modify?")
        self.tmux.keys("End", *(["BSpace"] * 20))
        self.tmux.type(name)
        self.tmux.keys("Enter")

    def test_table_then_histogram_then_back_to_the_menu(self):
        self.write_file("sample.bin", b"A" * 1000)
        self.start_to_menu()
        self.type_name("sample.bin")
        screen = self.wait_for_all("Distribution by ASCII Order - Scale x1", "1000 characters in:  SAMPLE.BIN",
                                   "File mode = 65  (41 hex)", "File range = 1001  [ min = 0   max = 1000 ]",
                                   "Press any key to display the histogram")
        # Row 40 holds the byte values 40h to 4Fh: 1000 stands under column 1.
        self.assertIn("40   01000   0   0", screen)
        self.tmux.keys("Enter")
        self.wait_for_all("Scaled Picture of Data in 16 Character Blocks - Scale x21", " 64 to  79 =  1000",
                          "Press any key to continue")
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.wait_strip("Type the name.")
        self.assertEqual(open(os.path.join(self.tmux.workdir, "sample.bin"), "rb").read(), b"A" * 1000)
        self.quit()

    def test_a_missing_file_gives_the_error_box(self):
        self.start_to_menu()
        self.type_name("nothere.txt")
        self.wait_for_all("Error With File Name", "Couldn't find: NOTHERE.TXT")
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.quit()


if __name__ == "__main__":
    main()
