"""Start-up, title screen and shutdown of the real program in a real terminal."""

import os
import re
import signal
import time

from tmux_driver import E2ETestCase, MENU_TITLES, main

TITLE_TEXT = "Easy to use custom encryption, decryption, and cryptanalysis program."
PRESS_ANY_KEY = "Press function key F1 for help at any time.  Press any key to continue."


class TitleScreen(E2ETestCase):
    def start_and_wait_for_title(self):
        self.tmux.shell("echo BEFORE-START")
        self.tmux.wait_for("BEFORE-START")
        self.before_cursor = self.tmux.cursor()
        self.tmux.start()
        # The title window has finished opening when its frame's corners stand on the screen's edges.
        return self.tmux.wait_for(lambda s: s.startswith("\u2554") and PRESS_ANY_KEY in s and "\u255d" in s,
                                  what="the title screen")

    def test_title_texts_stand_on_their_rows(self):
        self.start_and_wait_for_title()
        lines = self.tmux.lines()
        self.assertIn(TITLE_TEXT, lines[17])
        self.assertIn(PRESS_ANY_KEY, lines[23])
        self.assertTrue(lines[0].startswith("\u2554"), "the title window's frame: %r" % lines[0])
        self.assertIn("\u2588", "".join(lines[1:16]), "the block-letter logo")
        self.assertTrue(self.tmux.alternate_screen())

    def test_any_key_ends_the_title_and_quit_gives_the_terminal_back(self):
        self.start_and_wait_for_title()
        self.tmux.keys("x")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("q", "e")  # Quit > Exit-DOS
        self.assertEqual(self.tmux.wait_exit(), 0)
        screen = self.tmux.screen()
        self.assertIn("BEFORE-START", screen, "the normal screen is back")
        self.assertFalse(self.tmux.alternate_screen())
        self.assertTrue(self.tmux.cursor_visible())
        # The cursor stood where it was: the shell's next output follows the command line at once.
        lines = self.tmux.lines()
        exit_row = lines.index("[exit 0]")
        self.assertGreater(exit_row, self.before_cursor[0])
        self.assertTrue(lines[exit_row - 1].endswith('echo "[exit $?]"'), lines[:exit_row + 1])
        # The terminal is in its normal mode again: echo, canonical input, signals.
        self.tmux.shell("echo STTY=$(stty -a | tr ' ;' '\\n\\n' | grep -xE -- '-?(icanon|echo|isig)' | tr '\\n' ' ')=END")
        line_pattern = re.compile(r"^STTY=(.*)=END$", re.M)
        settled = self.tmux.wait_for(lambda s: line_pattern.search(s) is not None, what="stty output")
        flags = line_pattern.search(settled).group(1).split()
        self.assertEqual(sorted(flags), ["echo", "icanon", "isig"])

    def test_interrupt_and_quit_signals_do_not_end_the_program(self):
        self.start_and_wait_for_title()
        self.tmux.signal_program(signal.SIGINT)
        self.tmux.signal_program(signal.SIGQUIT)
        time.sleep(0.3)
        self.assertIn(PRESS_ANY_KEY, self.tmux.screen())
        self.tmux.keys("C-c")  # in raw mode only a key: it ends the title screen, not the program
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("q", "e")
        self.assertEqual(self.tmux.wait_exit(), 0)

    def test_terminate_signal_restores_the_terminal(self):
        self.start_and_wait_for_title()
        self.tmux.signal_program(signal.SIGTERM)
        self.assertNotEqual(self.tmux.wait_exit(), 0)
        self.assertFalse(self.tmux.alternate_screen())
        self.assertTrue(self.tmux.cursor_visible())
        self.assertIn("BEFORE-START", self.tmux.screen())

    def test_escape_sequence_keys_end_the_title_without_leaving_remains(self):
        self.start_and_wait_for_title()
        self.tmux.keys("F5")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.raw(b"\x1b[1;2A\x1b[99~\x1b[<0;3;4M")  # unknown sequences are swallowed whole
        self.tmux.keys("q", "e")
        self.assertEqual(self.tmux.wait_exit(), 0)
        self.assertNotIn("[15~", self.tmux.screen())
        self.assertNotIn("[1;2A", self.tmux.screen())


    def test_a_terminal_made_too_small_shows_a_notice_then_the_whole_screen_again(self):
        self.start_and_wait_for_title()
        self.tmux.keys("x")
        before = self.tmux.wait_for(lambda s: "On-Line manual." in s and MENU_TITLES in s, what="the menu")
        notice = "The terminal is too small: it needs 80 x 25 and has 60 x 20."
        self.tmux.resize(60, 20)
        screen = self.tmux.wait_for(notice)
        self.assertEqual(screen.strip(), notice)
        self.tmux.resize(80, 25)
        self.tmux.wait_for(lambda s: s == before, what="the whole screen repainted as it was")

        # A key typed while the notice shows is dropped: nobody saw what it would do.
        self.tmux.resize(79, 25)
        self.tmux.wait_for("it needs 80 x 25 and has 79 x 25.")
        self.tmux.keys("q")
        time.sleep(0.5)
        self.tmux.resize(80, 25)
        self.tmux.wait_for(lambda s: s == before, what="the screen as it was")
        time.sleep(0.5)
        self.assertNotIn("Exit-DOS", self.tmux.screen())
        self.tmux.keys("q")
        self.tmux.wait_for("Exit-DOS")
        self.tmux.keys("e")
        self.assertEqual(self.tmux.wait_exit(), 0)


class Refusals(E2ETestCase):
    def test_too_small_terminal_is_refused(self):
        self.tmux.resize(70, 20)
        self.tmux.start()
        status = self.tmux.wait_exit()
        self.assertEqual(status, 1)
        self.assertIn("at least 80 x 25", self.tmux.screen())
        self.assertFalse(self.tmux.alternate_screen())

    def test_unknown_terminal_type_is_refused(self):
        for term in ("clkbx-no-such-terminal", "dumb"):
            self.tmux.shell("clear")
            self.tmux.wait_for(lambda s: "[exit" not in s, what="a cleared screen")
            self.tmux.shell("TERM=%s '%s'; echo \"[exit $?]\"" % (term, self.tmux.program))
            self.assertEqual(self.tmux.wait_exit(), 1, term)
            self.assertIn('terminal type "%s" is unknown' % term, self.tmux.screen())
            self.assertFalse(self.tmux.alternate_screen())

    def test_output_not_a_terminal_is_refused_where_it_is_seen(self):
        self.tmux.start(redirect="> out.txt")
        self.assertEqual(self.tmux.wait_exit(), 1)
        self.assertIn("must be a terminal", self.tmux.screen(), "the refusal goes to standard error")
        with open(os.path.join(self.tmux.workdir, "out.txt")) as f:
            self.assertEqual(f.read(), "")


if __name__ == "__main__":
    main()
