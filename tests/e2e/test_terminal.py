"""How the real program holds, gives back and takes back the terminal: signals,
stop and continue, the terminal's size, set-up failures, refusals, bursts of keys."""

import os
import re
import signal
import time

from tmux_driver import E2ETestCase, MENU_TITLES, main, shim_prefix

PRESS_ANY_KEY = "Press function key F1 for help at any time.  Press any key to continue."


def whole_title(screen):
    """The title screen stands complete: frame corners on the screen's edges, its last line in place."""
    lines = (screen.split("\n") + [""] * 25)[:25]
    return (lines[0].startswith("\u2554") and lines[0].rstrip().endswith("\u2557") and len(lines[0].rstrip()) == 80
            and PRESS_ANY_KEY in lines[23] and lines[24].startswith("\u255a"))


class TerminalTestCase(E2ETestCase):
    def start_to_title(self, **options):
        self.tmux.start(**options)
        return self.tmux.wait_for(whole_title, what="the whole title screen")

    def quit_from_title(self):
        self.tmux.keys("x")
        self.tmux.wait_for(MENU_TITLES)
        self.tmux.keys("q", "e")

    def assert_terminal_given_back(self):
        self.assertFalse(self.tmux.alternate_screen())
        self.assertTrue(self.tmux.cursor_visible())
        self.assertEqual(self.tmux.shell_tty_flags(), {"icanon", "echo", "isig"})

    def assert_terminal_taken(self):
        self.assertTrue(self.tmux.alternate_screen())
        flags = self.tmux.tty_flags()
        self.assertTrue({"-icanon", "-echo", "-isig"} <= flags, sorted(flags))



class Signals(TerminalTestCase):
    def test_every_ending_signal_gives_the_terminal_back(self):
        names = ["SIGPIPE", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGVTALRM", "SIGPROF", "SIGTRAP",
                 "SIGSYS", "SIGRTMIN"]
        for name in names:
            with self.subTest(name):
                self.tmux.shell("clear")
                self.tmux.wait_for(lambda s: "[exit" not in s, what="a cleared screen")
                self.start_to_title()
                number = int(getattr(signal, name))
                self.tmux.signal_program(number)
                self.assertEqual(self.tmux.wait_exit(), 128 + number)
                self.assert_terminal_given_back()

    def test_stop_and_continue_take_the_terminal_back_and_repaint(self):
        for name in ["SIGSTOP", "SIGTSTP", "SIGTTIN"]:
            with self.subTest(name):
                self.tmux.shell("clear")
                self.tmux.wait_for(lambda s: s.strip() == "$", what="a cleared screen")
                self.start_to_title(report=False)
                self.tmux.signal_program(int(getattr(signal, name)))
                self.tmux.wait_for(lambda s: re.search(r"Stopped[^\n]*\n\$", s) is not None, what="the job stopped")
                if name == "SIGTSTP":  # a stop the program sees gives the terminal back first
                    self.assertFalse(self.tmux.alternate_screen())
                    self.assertTrue(self.tmux.cursor_visible())
                self.tmux.shell("fg")
                self.tmux.wait_for(lambda s: whole_title(s) and "Stopped" not in s, what="the title repainted")
                self.assert_terminal_taken()
                self.quit_from_title()
                self.tmux.wait_for(lambda s: s.rstrip().endswith("$"), what="the shell prompt")
                self.tmux.shell("echo \"[exit $?]\"")
                self.assertEqual(self.tmux.wait_exit(), 0)
                self.assert_terminal_given_back()


class TerminalSize(TerminalTestCase):
    def test_exported_columns_and_lines_do_not_shrink_the_screen(self):
        self.start_to_title(env="COLUMNS=40 LINES=10")
        self.quit_from_title()
        self.assertEqual(self.tmux.wait_exit(), 0)


class SetUpFailures(TerminalTestCase):
    def test_a_terminal_library_that_cannot_set_up_is_refused(self):
        self.tmux.start(env=shim_prefix("fail_newterm"))
        self.assertEqual(self.tmux.wait_exit(), 1)
        self.assertIn("clkbx: cannot set up the terminal", self.tmux.screen())
        self.assert_terminal_given_back()

    def test_memory_running_out_before_the_terminal_is_taken_is_refused(self):
        self.tmux.start(env=shim_prefix("fail_new"))
        self.assertEqual(self.tmux.wait_exit(), 1)
        self.assertIn("clkbx: not enough memory", self.tmux.screen())
        self.assert_terminal_given_back()


class Refusals(TerminalTestCase):
    def read(self, name):
        with open(os.path.join(self.tmux.workdir, name)) as f:
            return f.read()

    def test_refusals_go_to_standard_error(self):
        cases = [
            ("too small", "", [], "at least 80 x 25"),
            ("unknown terminal type", "TERM=clkbx-no-such-terminal", [], "is unknown"),
            ("argument too long", "", ["C" * 120], "longer than"),
            ("set-up failure", shim_prefix("fail_newterm"), [], "cannot set up the terminal"),
        ]
        for name, env, args, message in cases:
            with self.subTest(name):
                if name == "too small":
                    self.tmux.resize(70, 20)
                else:
                    self.tmux.resize(80, 25)
                self.tmux.shell("clear")
                self.tmux.wait_for(lambda s: "[exit" not in s, what="a cleared screen")
                self.tmux.start(*args, env=env, redirect="2> err.txt")
                self.assertEqual(self.tmux.wait_exit(), 1)
                self.assertIn(message, self.read("err.txt"))
                self.assertNotIn(message, self.tmux.screen())


class Output(TerminalTestCase):
    def test_the_cursor_shape_is_the_terminals_default_at_exit(self):
        recorded = os.path.join(self.tmux.workdir, "recorded.out")
        self.tmux.record_output(recorded)
        self.start_to_title()
        self.quit_from_title()
        self.assertEqual(self.tmux.wait_exit(), 0)
        deadline = time.time() + 10
        data = b""
        while b"[exit 0]" not in data and time.time() < deadline:
            time.sleep(0.05)
            with open(recorded, "rb") as f:
                data = f.read()
        shapes = re.findall(rb"\x1b\[(\d*) q", data)
        self.assertTrue(shapes, "the program sets the cursor shape")
        self.assertIn(shapes[-1], (b"", b"0"), "the last shape sent is the terminal's default")


class Bursts(TerminalTestCase):
    def test_a_pasted_burst_of_refused_keys_is_worked_off_at_once(self):
        self.start_to_title()
        self.tmux.keys("x")
        self.tmux.wait_for(MENU_TITLES)
        # 1000 letters the menu bar refuses with a beep, then Q: the Quit pull-down must follow soon.
        self.tmux.type("x" * 1000 + "q")
        self.tmux.wait_for("Exit-DOS", timeout=20)
        self.tmux.keys("e")
        self.assertEqual(self.tmux.wait_exit(), 0)


if __name__ == "__main__":
    main()
