"""One truth for the options: --help (which a unit test holds to the parser's
option table) lists the same options, with the same short names, as the man
page, the README's command-line section and the completion's table (bash's,
and the zsh and fish scripts the build makes from it), each checked both ways; every section of the man page that names options
(SYNOPSIS, OPTIONS, EXIT STATUS, FILES, SECURITY, EXAMPLES, ...) names only
real ones, and its ENVIRONMENT lists exactly the variables the program reads."""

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


def man_sections():
    """The man page's sections by name, each with its text."""
    parts = re.split(r"^\.SH (.+)$", man_text(), flags=re.M)
    return {name.strip(): body for name, body in zip(parts[1::2], parts[2::2])}


# The variables the terminal library and the C library read for the program:
# the terminal type and the locale.
LIBRARY_VARIABLES = {"TERM", "LANG", "LC_ALL", "LC_CTYPE"}


def variables_read_by_the_program():
    names = set()
    for folder, _, files in os.walk(os.path.join(ROOT, "src")):
        for name in files:
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                names.update(re.findall(r'getenv\("([A-Z_]+)"\)', f.read()))
    return names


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
        self.assertEqual(len(self.pairs), 20)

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

    def test_every_man_section_names_only_options_of_the_help(self):
        sections = man_sections()
        for required in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES",
                         "SECURITY", "EXAMPLES", "SEE ALSO", "BUGS", "AUTHOR"):
            self.assertIn(required, sections)
        for name, body in sections.items():
            with self.subTest(name):
                self.assertLessEqual(option_words(body), option_words(self.help))
        # The command line's own sections each name options.
        for name in ("SYNOPSIS", "OPTIONS", "EXIT STATUS", "FILES", "SECURITY", "EXAMPLES"):
            with self.subTest(name):
                self.assertTrue(option_words(sections[name]))

    def test_man_environment_lists_exactly_the_variables_read(self):
        listed = set(re.findall(r"^\.TP\n\.BR? (.+)$", man_sections()["ENVIRONMENT"], re.M))
        listed = {word for line in listed for word in re.findall(r"[A-Z][A-Z_]+", line)}
        self.assertEqual(listed, variables_read_by_the_program() | LIBRARY_VARIABLES)

    def test_readme_lists_exactly_the_options_of_the_help(self):
        text = readme_section()
        self.assertEqual(option_words(text), option_words(self.help))
        for long, short in self.pairs.items():
            with self.subTest(long):
                row = "| `%s`, `%s" % (short, long) if short else "| `%s" % long
                self.assertIsNotNone(re.search(r"(?m)^" + re.escape(row) + r"[ `]", text), "no row " + row)

    def test_completion_tables_have_every_option_with_its_short_name(self):
        # The bash script's table, and the same table in the zsh and fish
        # scripts the build made from it.
        build = os.path.dirname(os.path.abspath(self.program))
        scripts = {"bash": (os.path.join(ROOT, "packaging", "clkbx.bash-completion"), "_clkbx_option_table='"),
                   "zsh": (os.path.join(build, "packaging", "zsh", "_clkbx"), "local table='"),
                   "fish": (os.path.join(build, "packaging", "fish", "clkbx.fish"), "set -g __clkbx_option_table '")}
        tables = {}
        for shell, (path, start) in scripts.items():
            with self.subTest(shell), open(path, encoding="utf-8") as f:
                script = f.read()
                table = script[script.index(start) + len(start):]
                tables[shell] = table = table[:table.index("'")]
                rows = dict((long, "" if short == "-" else short)
                            for long, short in re.findall(r"^(--[a-z-]+)\s+(\S+)", table, re.M))
                self.assertEqual(rows, self.pairs)
                self.assertEqual(table, tables["bash"])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: %s PATH-TO-clkbx" % sys.argv[0])
    OptionsDocumented.program = sys.argv.pop(1)
    unittest.main(verbosity=2)
