"""A terminal without color always shows the selection: with a configuration saved in color, NO_COLOR
and a terminal type without colors show the selected menu title, pull-down item and listing bar in
reverse video, and nothing else of the menu and the listing."""

import os
import re

from tmux_driver import E2ETestCase, MENU_TITLES, PRESS_ANY_KEY, config_image, main

SGR = re.compile(r"\x1b\[([0-9;]*)m")


def reversed_text(styled):
    """The characters of a captured row drawn in reverse video, as runs: [(column, text), ...]."""
    runs = []
    reverse = False
    column = 0
    at = 0
    while at < len(styled):
        sgr = SGR.match(styled, at)
        if sgr:
            for param in (sgr.group(1) or "0").split(";"):
                if param in ("", "0", "27"):
                    reverse = False
                elif param == "7":
                    reverse = True
            at = sgr.end()
            continue
        if reverse:
            if runs and runs[-1][0] + len(runs[-1][1]) == column:
                runs[-1] = (runs[-1][0], runs[-1][1] + styled[at])
            else:
                runs.append((column, styled[at]))
        column += 1
        at += 1
    return runs


class MonochromeSelection(E2ETestCase):
    def reversed_rows(self, rows):
        return {row: reversed_text(self.tmux.styled_row(row)) for row in rows
                if reversed_text(self.tmux.styled_row(row))}

    def check(self, env):
        self.write_file("CLKBX.CNF", config_image())  # the color defaults: the bar red, windows blue
        os.mkdir(self.path("DATA"))
        for name in ("ONE.TXT", "TWO.TXT", "THREE.TXT"):
            self.write_file(os.path.join("DATA", name), b"x" * 100)
        self.start_to_menu(env=env)
        bar = next(number for number, line in enumerate(self.tmux.lines()) if MENU_TITLES in line)

        # The menu bar: one title, the selected one.
        (runs,) = self.reversed_rows([bar]).values()
        self.assertEqual([text.strip() for _, text in runs], ["Manual"])

        # A pull-down: one item on its rows, and the title above it.
        self.tmux.keys("Right", "Down")
        self.tmux.wait_for("Type Name")
        rows = self.reversed_rows(range(bar, 23))
        self.assertEqual([text.strip() for _, text in rows.pop(bar)], ["Encrypt"])
        self.assertEqual(len(rows), 1, rows)
        (item,) = rows.values()
        self.assertIn("SelectMenu", item[0][1])

        # The listing: one row, the bar's.
        self.tmux.keys("Enter")
        self.tmux.wait_for("Where is the file to encrypt?")
        self.tmux.type("\\DATA")
        self.tmux.keys("Enter")
        self.tmux.wait_for("with 3 file(s)")
        rows = {row: runs for row, runs in self.reversed_rows(range(2, 23)).items()
                if any(column < 36 for column, _ in runs)}
        self.assertEqual(len(rows), 1, rows)
        (bar_runs,) = rows.values()
        self.assertIn("ONE.TXT", "".join(text for _, text in bar_runs))
        self.tmux.keys("Escape")
        self.tmux.wait_for(MENU_TITLES)
        self.quit()

    def test_no_color_shows_the_selection_in_reverse_video(self):
        self.check("NO_COLOR=1")


class MonochromeTerminalType(MonochromeSelection):
    term = "vt100"

    def test_no_color_shows_the_selection_in_reverse_video(self):
        self.check("")


if __name__ == "__main__":
    main()
