"""SelectMenu under Encrypt and FileStat: the directory listing with its
dates and sizes, the bar, the sort box, the secure wipe, a pick, and the
"No Files" box, driven in a real terminal."""

import os
import time

from tmux_driver import E2ETestCase, MENU_TITLES, main

BAR_OPEN, BAR_CLOSE = "\u25ba", "\u25c4"  # characters 16 and 17


def local_noon(year, month, day):
    return time.mktime((year, month, day, 12, 0, 0, 0, 0, -1))


class SelectMenu(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.data = os.path.join(self.tmux.workdir, "data")
        os.mkdir(self.data)

    def add_file(self, name, size, date):
        path = os.path.join(self.data, name)
        with open(path, "wb") as f:
            f.write(b"z" * size)
        stamp = local_noon(*date)
        os.utime(path, (stamp, stamp))
        return path

    def wait_row(self, name, text):
        self.tmux.wait_for(lambda s: self.list_row(name) == text, what="list row %r" % text)

    def test_listing_sort_and_wipe(self):
        self.add_file("report.txt", 700, (1989, 3, 5))
        self.add_file("notes.doc", 3000, (1999, 12, 31))
        victim = self.add_file("secret.enc", 0, (2000, 1, 1))
        os.mkdir(os.path.join(self.data, "subdir"))
        self.add_file(".hidden", 10, (2001, 1, 1))
        self.open_listing("e", "Where is the file to encrypt?")
        self.tmux.wait_for("with 3 file(s)")
        # Name order, the bar on the first entry.
        self.wait_row("NOTES.DOC", " %sNOTES.DOC     12/31/99      3K%s " % (BAR_OPEN, BAR_CLOSE))
        self.assertEqual(self.list_row("REPORT.TXT"), "  REPORT.TXT    03/05/89      1K  ")
        self.assertEqual(self.list_row("SECRET.ENC"), "  SECRET.ENC    01/01/00      0K  ")
        self.assertIsNone(self.list_row("SUBDIR"))

        self.tmux.keys("Down")
        self.wait_row("REPORT.TXT", " %sREPORT.TXT    03/05/89      1K%s " % (BAR_OPEN, BAR_CLOSE))
        self.assertEqual(self.list_row("NOTES.DOC"), "  NOTES.DOC     12/31/99      3K  ")

        # Sort box: S turns the direction to B and asks again; D sorts by date backwards.
        self.tmux.keys("d")
        self.tmux.wait_for("Direction toggle is now F")
        self.tmux.keys("s", "Enter")
        self.tmux.wait_for("Direction toggle is now B")
        self.tmux.keys("d", "Enter")
        self.tmux.wait_for(lambda s: "Directory Sort" not in s, what="the sort box to close")
        rows = [line[3:13].strip() for line in self.tmux.lines()[5:8]]
        self.assertEqual(rows, ["NOTES.DOC", "REPORT.TXT", "SECRET.ENC"])  # 99, 89, then 00
        self.wait_row("NOTES.DOC", " %sNOTES.DOC     12/31/99      3K%s " % (BAR_OPEN, BAR_CLOSE))

        # Wipe the last entry.
        self.tmux.keys("End")
        self.wait_row("SECRET.ENC", " %sSECRET.ENC    01/01/00      0K%s " % (BAR_OPEN, BAR_CLOSE))
        self.tmux.keys("w")
        self.tmux.wait_for("OK to totally and forever wipe the highlighted file (Y/N)?")
        self.tmux.keys("y")
        self.tmux.wait_for("Wipe File")
        self.tmux.wait_for("Deleting")
        screen = self.tmux.screen()
        self.assertIn("On pass 3 of 3  Length: 0K  Pattern: Formatted disk pattern", screen)
        self.wait_row("Deleted", " %s  Deleted     --------      0K%s " % (BAR_OPEN, BAR_CLOSE))
        self.assertFalse(os.path.exists(victim))

        self.tmux.keys("Escape")
        self.tmux.wait_for(lambda s: "Directory of" not in s and MENU_TITLES in s, what="the menu")
        self.quit()

    def test_a_pick_leaves_the_listing_for_encrypt_and_for_statistics(self):
        kept = self.add_file("pick.txt", 10, (2010, 10, 10))
        for menu_key, title in (("e", "Where is the file to encrypt?"), ("f", "Where is the file for statistics?")):
            with self.subTest(menu=menu_key):
                self.open_listing(menu_key, title)
                self.tmux.wait_for("with 1 file(s)")
                self.tmux.keys("Enter")
                self.tmux.wait_for(lambda s: "Directory of" not in s, what="the listing to close")
                self.assertTrue(os.path.exists(kept))
                self.tmux.keys("Escape", "Escape")  # whatever the pick opened
                self.tmux.wait_for(MENU_TITLES)
                self.quit()

    def test_an_empty_directory_gives_the_no_files_box(self):
        os.mkdir(os.path.join(self.data, "only-a-dir"))
        self.open_listing("f", "Where is the file for statistics?")
        self.tmux.wait_for("No Files")
        self.tmux.wait_for("DATA\\*.*")
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: "No Files" not in s and MENU_TITLES in s, what="the menu")
        self.quit()


if __name__ == "__main__":
    main()
