"""The mouse in a real terminal: reports asked for while the program holds the
terminal and stopped on every way out and while the too-small notice shows, a
menu pulled down and a listing row picked by clicks sent as the terminal's SGR
reports."""

import os
import re
import signal
import time

from tmux_driver import E2ETestCase, MENU_TITLES, PRESS_ANY_KEY, main

BAR_OPEN, BAR_CLOSE = "\u25ba", "\u25c4"  # characters 16 and 17


def sgr_click(row, column):
    """A left-button press and release at a 0-based screen cell, as the terminal reports them."""
    return "\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (column + 1, row + 1, column + 1, row + 1)


class MouseTestCase(E2ETestCase):
    def reporting(self):
        """Whether the pane's terminal sends mouse reports, and in the SGR form."""
        return self.tmux.query("#{mouse_any_flag}#{mouse_sgr_flag}")

    def click(self, row, column):
        self.tmux.type(sgr_click(row, column))
        time.sleep(0.08)


class Clicks(MouseTestCase):
    def test_a_click_pulls_a_menu_down_and_two_pick_a_listing_row(self):
        data = os.path.join(self.tmux.workdir, "data")
        os.mkdir(data)
        for name in ("a.txt", "b.txt", "c.txt"):
            with open(os.path.join(data, name), "wb") as f:
                f.write(b"z")
        self.start_to_menu()
        self.assertEqual(self.reporting(), "11")

        # Encrypt's title (screen column 22), then SelectMenu, its first item.
        self.click(1, 22)
        self.tmux.wait_for("SelectMenu")
        self.click(3, 25)
        self.tmux.wait_for("Where is the file to encrypt?")
        self.tmux.type("\\DATA")
        self.tmux.keys("Enter")
        self.tmux.wait_for("with 3 file(s)")

        # The third entry's row: the first click moves the bar, the second picks.
        self.click(7, 10)
        self.tmux.wait_for(lambda s: s.split("\n")[7][1:35].startswith(" %sC.TXT" % BAR_OPEN),
                           what="the bar on C.TXT")
        self.assertIn("Directory of", self.tmux.screen())
        self.click(7, 10)
        self.tmux.wait_for(lambda s: "Directory of" not in s, what="the listing to close")
        self.tmux.keys("Escape", "Escape")  # whatever the pick opened
        self.tmux.wait_for(MENU_TITLES)
        self.quit()

    def test_clicks_on_a_screen_that_reads_only_keys_are_no_keys(self):
        self.tmux.start()
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.click(12, 40)  # the title screen waits for any key: a click is none
        time.sleep(0.3)
        self.assertIn(PRESS_ANY_KEY, self.tmux.screen())
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.quit()


class Reporting(MouseTestCase):
    def test_reports_stop_at_exit_at_a_stop_and_at_an_ending_signal(self):
        self.start_to_menu()
        self.assertEqual(self.reporting(), "11")
        self.quit()
        self.assertEqual(self.reporting(), "00")

        self.tmux.shell("clear")
        self.tmux.wait_for(lambda s: s.strip() == "$", what="a cleared screen")
        self.tmux.start(report=False)
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.signal_program(signal.SIGTSTP)
        self.tmux.wait_for(lambda s: re.search(r"Stopped[^\n]*\n\$", s) is not None, what="the job stopped")
        self.assertEqual(self.reporting(), "00")
        self.tmux.shell("fg")
        self.tmux.wait_for(lambda s: PRESS_ANY_KEY in s and "Stopped" not in s, what="the title repainted")
        self.tmux.wait_for(lambda s: self.reporting() == "11", what="reports asked for again")
        self.tmux.signal_program(signal.SIGTERM)
        self.tmux.wait_for(lambda s: s.rstrip().endswith("$"), what="the shell prompt")
        self.assertEqual(self.reporting(), "00")

    def test_reports_stop_while_the_too_small_notice_shows(self):
        self.start_to_menu()
        self.tmux.resize(60, 20)
        self.tmux.wait_for("The terminal is too small")
        self.tmux.wait_for(lambda s: self.reporting() == "00", what="reports stopped")
        self.tmux.resize(80, 25)
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.wait_for(lambda s: self.reporting() == "11", what="reports asked for again")
        self.click(1, 22)  # and clicks work again
        self.tmux.wait_for("SelectMenu")
        self.quit()

    def test_clkbx_mouse_0_leaves_the_terminals_mouse_alone(self):
        self.tmux.start(env="CLKBX_MOUSE=0")
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.assertEqual(self.reporting(), "00")
        self.quit()


if __name__ == "__main__":
    main()
