"""FileStat by name in a real terminal: the table of counts, the histogram,
a name that does not open, a large file's page and a slow read's progress."""

import os
import re

from tmux_driver import MENU_TITLES, MenuTestCase, PRESS_ANY_KEY, main, shim_prefix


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

    def assert_page_rows(self, lines):
        """Every row of the first page where it belongs, inside the frame."""
        for number in range(1, 24):
            self.assertTrue(lines[number].startswith("\u2551") and lines[number].rstrip().endswith("\u2551")
                            and len(lines[number].rstrip()) == 80, "row %d: %r" % (number, lines[number]))
        self.assertTrue(lines[1].startswith("\u2551   Reading the file ..."), lines[1])
        self.assertEqual(lines[2][1:79].strip(), "")
        self.assertTrue(lines[3][1:].startswith("        0   1   2   3"), lines[3])
        for row in range(16):
            self.assertEqual(lines[4 + row][4:6], "0123456789ABCDEF"[row] + "0")
        self.assertIn("Press any key to display the histogram", lines[23])

    def test_a_40_mb_file_keeps_every_row_of_its_page_in_place(self):
        # Byte value v counted 156000 + 3v times: six-digit figures and a
        # three-digit range, too wide for the written spacing.
        data = b"".join(bytes([v]) * (156000 + 3 * v) for v in range(256))
        self.write_file("big.bin", data)
        self.start_to_menu()
        self.type_name("big.bin")
        screen = self.wait_for_all("Distribution by ASCII Order - Scale x1000", "Press any key to display")
        lines = (screen.split("\n") + [""] * 25)[:25]
        self.assert_page_rows(lines)
        self.assertEqual(lines[20][1:79].rstrip(), "   40033920 characters in:  BIG.BIN")
        self.assertEqual(lines[21][1:79].rstrip(),
                         "   File mode = 255  (FF hex)     File median = 156382     File mean = 127 1/2")
        self.assertEqual(lines[22][1:79].rstrip(),
                         "   File std dev = 156255    File range = 766  [ min = 156000   max = 156765 ]")
        self.tmux.keys("Escape")
        self.tmux.wait_for(MENU_TITLES)
        self.quit()

    def test_a_slow_read_shows_the_reading_line_and_how_far_it_has_got(self):
        preload = shim_prefix("slow_read")
        with open(self.path("slow.bin"), "wb") as f:
            f.truncate(64 << 20)  # 64 reads of 1 MiB, 40 ms each
        self.tmux.start(env=preload)
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.type_name("slow.bin")
        reading = re.compile(r"Reading the file \.\.\. +([0-9]+)%")
        screen = self.tmux.wait_for(lambda s: "Reading the file ..." in s and "Calculating" not in s,
                                    what="the reading line before the count ends")
        screen = self.tmux.wait_for(lambda s: reading.search(s) is not None and "Calculating" not in s,
                                    what="the share of the file read so far")
        first = int(reading.search(screen).group(1))
        self.assertLess(first, 100)
        screen = self.wait_for_all("Calculating file statistics ...", "Press any key to display")
        lines = (screen.split("\n") + [""] * 25)[:25]
        self.assert_page_rows(lines)
        self.assertEqual(lines[1][1:79].rstrip(), "   Reading the file ... 100%  Calculating file statistics ...")
        self.assertEqual(lines[20][1:79].rstrip(), "   67108864 characters in:  SLOW.BIN")
        self.tmux.keys("Escape")
        self.tmux.wait_for(MENU_TITLES)
        self.quit()



if __name__ == "__main__":
    main()
