"""One truth for the options: --help (which a unit test holds to the parser's
option table) lists the same options, with the same short names, as the man
page, the README's command-line section and the bash completion's table,
each checked both ways."""

import os
import re
import subprocess
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# An option word: not inside another word or a path, not a file name (-old.txt).
OPTION_WORD = re.compile(r"(?<![\w/.-])(--?[A-Za-z][a-z-]*)(?![A-Za-z.])")


def read(relative):
    with open(os.path.join(ROOT, relative), encoding="utf-8") as f:
        return f.read()


def option_words(text):
    """Every option a text names; a bundle like -fq names each of its letters."""
    words = set()
    for word in OPTION_WORD.findall(text):
        if word.startswith("--"):
            words.add(word)
        else:
            words.update("-" + letter for letter in word[1:])
    return words


def man_text():
    """The man page's source with its escapes undone: \\- is -, fonts and quotes gone."""
    text = read("doc/clkbx.1").replace("\\-", "-").replace("\\~", " ")
    return re.sub(r"\\f[BIRP]", "", text).replace('"', "")


def readme_section():
    text = read("README.md")
    start = text.index("## The command line")
    return text[start:text.index("\n## ", start + 1)]


class OptionsDocumented(unittest.TestCase):
    program = None

    @classmethod
    def setUpClass(cls):
        cls.help = subprocess.run([cls.program, "--help"], capture_output=True, text=True, check=True).stdout
        # Each option's own line: "  -e, --encrypt ..." or "      --json ...".
        cls.pairs = dict((long, short) for short, long in
                         re.findall(r"^  (?:(-[A-Za-z]), |    )(--[a-z][a-z-]*)", cls.help, re.M))

    def test_help_names_every_option_on_a_line_of_its_own(self):
        names = set(self.pairs) | set(short for short in self.pairs.values() if short)
        self.assertEqual(option_words(self.help), names)
        self.assertEqual(len(self.pairs), 17)

    def test_man_page_lists_exactly_the_options_of_the_help(self):
        text = man_text()
        self.assertEqual(option_words(text), option_words(self.help))
        # Each option has its entry under OPTIONS, its short name beside its long one.
        heads = [entry.split() for entry in re.findall(r"^\.TP\n\.BR? (.*)$", text, re.M)]
        for long, short in self.pairs.items():
            with self.subTest(long):
                if short:
                    self.assertIn([short, ",", long], [head[:3] for head in heads])
                else:
                    self.assertIn(long, [head[0] for head in heads])

    def test_readme_lists_exactly_the_options_of_the_help(self):
        text = readme_section()
        self.assertEqual(option_words(text), option_words(self.help))
        for long, short in self.pairs.items():
            with self.subTest(long):
                row = "| `%s`, `%s" % (short, long) if short else "| `%s" % long
                self.assertIsNotNone(re.search(r"(?m)^" + re.escape(row) + r"[ `]", text), "no row " + row)

    def test_completion_table_has_every_option_with_its_short_name(self):
        script = read("packaging/clkbx.bash-completion")
        table = script[script.index("_clkbx_option_table='") + 21:]
        table = table[:table.index("'")]
        rows = dict((long, "" if short == "-" else short)
                    for long, short in re.findall(r"^(--[a-z-]+)\s+(\S+)", table, re.M))
        self.assertEqual(rows, self.pairs)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-clkbx" % sys.argv[0])
    OptionsDocumented.program = sys.argv.pop(1)
    unittest.main(verbosity=2)
