"""Host names in the full screen: a name typed in any field reaches the host file of exactly that
spelling before its case twin, and a file made from a field is named as typed; the listing shows the
host name of the entry under the bar and the wipe window beside "Deleting"; aliases stay with their
names across runs whatever files come and go; a folder of more files than the listing keeps says so."""

import os

from tmux_driver import E2ETestCase, MENU_TITLES, PRESS_ANY_KEY, config_image, dos_alias, main

ELLIPSIS = "\u2026"


class HostNamesTestCase(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.data = os.path.join(self.tmux.workdir, "data")
        os.mkdir(self.data)

    def write_data(self, name, data):
        with open(os.path.join(self.data, name), "wb") as f:
            f.write(data)

    def replace_field(self, text):
        self.tmux.keys("C-Home")
        self.tmux.type(text)

    def file_stat(self, name):
        """FileStat > Type Name with NAME; the count line it shows; back to the menu."""
        self.tmux.keys("Home", "f", "t")
        self.tmux.wait_for("Name of file to modify?")
        self.replace_field(name)
        self.tmux.keys("Enter")
        screen = self.tmux.wait_for("Press any key to display the histogram")
        line = next(l for l in screen.split("\n") if "characters in:" in l)
        self.tmux.keys("Enter")
        self.tmux.wait_for("Scaled Picture of Data")
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        return line

    def encrypt(self, source, destination):
        """Encrypt > Type Name with SOURCE and DESTINATION typed in the options form."""
        self.tmux.keys("Home", "e", "t")
        self.tmux.wait_for("Name of file to modify?")
        self.replace_field(source)
        self.tmux.keys("Enter")
        self.wait_for_all("Encrypt File", "Destination: ")
        self.replace_field(destination)
        self.tmux.keys("Enter")

    def end_trace(self):
        self.wait_for_all("Processing Files", PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing Files" not in s, what="the menu again")

    def listing(self, menu_key="f", directory="\\DATA"):
        """SelectMenu with DIRECTORY added to the proposed current directory."""
        self.tmux.keys("Home", menu_key, "s")
        self.tmux.wait_for("Working file directory?")
        self.tmux.type(directory)
        self.tmux.keys("Enter")
        return self.tmux.wait_for("Directory of")

    def bottom_line(self):
        return self.tmux.lines()[20]

    def leave_listing(self):
        self.tmux.keys("Escape")
        self.tmux.wait_for(lambda s: "Directory of" not in s, what="the listing to close")


class TypedNames(HostNamesTestCase):
    def setUp(self):
        super().setUp()
        self.write_file("Report.TXT", b"xxx")
        self.write_file("report.txt", b"yyyyy")

    def test_each_field_reaches_the_file_of_the_typed_case(self):
        self.start_to_menu()
        # FileStat, either twin by its own name.
        self.assertIn("5 characters in:  REPORT.TXT", self.file_stat("report.txt"))
        self.assertIn("3 characters in:  REPORT.TXT", self.file_stat("Report.TXT"))

        # Encrypt's source, and a new destination named as typed.
        self.encrypt("report.txt", "text.enc")
        self.end_trace()
        self.assertEqual(len(self.read_file("text.enc")), 5)
        self.assertNotIn("TEXT.ENC", os.listdir(self.tmux.workdir))

        # A destination with a case twin: the typed one is asked about and replaced.
        self.write_file("out.enc", b"lower")
        self.write_file("OUT.ENC", b"upper")
        self.encrypt("Report.TXT", "out.enc")
        self.wait_for_all("Output file exists!", "OUT.ENC (Y/N)?")
        self.tmux.keys("y")
        self.end_trace()
        self.assertEqual(len(self.read_file("out.enc")), 3)
        self.assertEqual(self.read_file("OUT.ENC"), b"upper")

        # The other twin typed, then a new name for the output, made as typed.
        self.encrypt("report.txt", "OUT.ENC")
        self.tmux.wait_for("OUT.ENC (Y/N)?")
        self.tmux.keys("n")
        self.tmux.wait_for("New name of output file?")
        self.replace_field("Renamed.Enc")
        self.tmux.keys("Enter")
        self.end_trace()
        self.assertEqual(len(self.read_file("Renamed.Enc")), 5)
        self.assertEqual(self.read_file("OUT.ENC"), b"upper")
        self.quit()

    def test_the_directory_prompt_lists_the_folder_of_the_typed_case(self):
        os.mkdir(os.path.join(self.data, "Dir"))
        os.mkdir(os.path.join(self.data, "dir"))
        self.write_data("Dir/one.txt", b"1")
        self.write_data("dir/one.txt", b"1")
        self.write_data("dir/two.txt", b"2")
        self.start_to_menu()
        self.listing("f", "\\DATA\\dir")
        self.tmux.wait_for("with 2 file(s)")
        self.leave_listing()
        # The proposal edited: the last component replaced.
        self.tmux.keys("Home", "f", "s")
        self.tmux.wait_for("Working file directory?")
        self.tmux.keys("End", "BSpace", "BSpace", "BSpace")
        self.tmux.type("Dir")
        self.tmux.keys("Enter")
        self.tmux.wait_for("with 1 file(s)")
        self.leave_listing()
        self.quit()

    def test_retain_writes_and_load_use_reads_the_name_as_typed(self):
        os.mkdir(self.path("cfg"))
        self.write_file("A.cnf", config_image())
        self.write_file("a.cnf", config_image()[:100])
        self.start_to_menu()
        self.tmux.keys("i")
        self.tmux.wait_for(lambda s: "Retain changes" in self.tmux.lines()[23], what="Retain")
        self.tmux.keys("Enter")
        self.tmux.wait_for("Configuration file?")
        self.replace_field("cfg/my.cnf")
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: "Save Configuration File" not in s, what="the save to end")
        self.assertEqual(os.listdir(self.path("cfg")), ["my.cnf"])
        self.assertEqual(len(self.read_file("cfg/my.cnf")), 484)

        # Load&Use: the short twin is the one typed and refused; then the good one.
        self.tmux.keys("Home", "i", "l")
        self.tmux.wait_for("Read Configuration File")
        self.replace_field("a.cnf")
        self.tmux.keys("Enter")
        self.tmux.wait_for("Couldn't read A.CNF!")
        self.tmux.keys("x")
        self.tmux.wait_for(lambda s: "Load and use" in self.tmux.lines()[23], what="the menu back on Load&Use")
        self.tmux.keys("Enter")
        self.tmux.wait_for("Read Configuration File")
        self.replace_field("A.cnf")
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: "Read Configuration File" not in s, what="the file taken")
        self.assertNotIn("Couldn't read", self.tmux.screen())
        self.quit()


class RealNames(HostNamesTestCase):
    LONG = "a very long file name that goes on and on past the room of the frame line, " \
           "with more words at its end.txt"
    UNICODE = "\u65e5\u672c\u8a9e\u306e\u30d5\u30a1\u30a4\u30eb.txt"
    MIXED = "MixedCase.Txt"

    def barred_name(self):
        for line in self.tmux.lines()[5:20]:
            if line[2:3] == "\u25ba":
                return line[3:15].strip()
        return None

    def test_the_bar_names_its_host_file_and_the_wipe_window_too(self):
        for name in (self.LONG, self.UNICODE, self.MIXED):
            self.write_data(name, b"z")
        shortened = self.LONG[:34] + ELLIPSIS + self.LONG[-33:]
        expected = {dos_alias(self.LONG): shortened, dos_alias(self.UNICODE): self.UNICODE,
                    dos_alias(self.MIXED): self.MIXED}
        self.start_to_menu()
        self.listing()
        self.tmux.wait_for("with 3 file(s)")
        seen = {}
        for step in range(3):
            if step:
                self.tmux.keys("Down")
            self.tmux.wait_for(lambda s: self.barred_name() not in seen and self.barred_name() is not None,
                               what="the bar on the next entry")
            alias = self.barred_name()
            self.tmux.wait_for(lambda s: expected.get(alias, "?") in self.bottom_line(),
                               what="the host name of %s on the frame" % alias)
            seen[alias] = True
            line = self.bottom_line()
            self.assertTrue(line.startswith("\u2560") and line.rstrip().endswith("\u2563"), line)
        self.assertEqual(set(seen), set(expected))

        # The wipe window names the host file beside the DOS path it deletes.
        self.tmux.keys("C-Home")
        while self.barred_name() != dos_alias(self.MIXED):
            self.tmux.keys("Down")
            self.tmux.wait_for(lambda s: self.barred_name() is not None, what="the bar")
        self.tmux.keys("w")
        self.tmux.wait_for("OK to totally and forever wipe")
        self.tmux.keys("y")
        self.tmux.wait_for("Deleting ")
        self.tmux.wait_for("%s (%s)" % (dos_alias(self.MIXED), self.MIXED))
        self.tmux.wait_for(lambda s: "Wipe File" not in s, what="the wipe window to close", timeout=20)
        self.assertFalse(os.path.exists(os.path.join(self.data, self.MIXED)))
        self.leave_listing()
        self.quit()


class Aliases(HostNamesTestCase):
    FINAL = "my report final.txt"
    OTHER = "notes about things.txt"
    NEWCOMER = "my report aaa.txt"

    def run_listing(self):
        self.start_to_menu()
        self.listing()
        self.tmux.wait_for("file(s)")
        rows = [line[3:15].strip() for line in self.tmux.lines()[5:20] if line[3:15].strip()]
        self.leave_listing()
        return rows

    def test_an_alias_stays_with_its_name_across_runs_as_files_come_and_go(self):
        self.write_data(self.FINAL, b"final")
        self.write_data(self.OTHER, b"other")
        first = self.run_listing()
        self.assertIn(dos_alias(self.FINAL), first)
        self.assertIn(dos_alias(self.OTHER), first)
        self.quit()

        # A name that sorts first arrives, another goes: the next run keeps the alias.
        self.write_data(self.NEWCOMER, b"newcomer!")
        os.remove(os.path.join(self.data, self.OTHER))
        second = self.run_listing()
        self.assertEqual(sorted(second), sorted([dos_alias(self.FINAL), dos_alias(self.NEWCOMER)]))
        self.assertIn("5 characters in:", self.file_stat("data\\" + dos_alias(self.FINAL)))
        self.quit()


class CutListing(HostNamesTestCase):
    def test_a_folder_of_600_files_says_how_many_it_has(self):
        for number in range(600):
            self.write_data("f%03d.txt" % number, b"")
        self.start_to_menu()
        self.listing()
        self.wait_for_all("with 500 file(s)", "Only 500 of the 600 files in this directory are listed")
        self.assertIn("Only 500 of the 600", self.tmux.lines()[24])
        self.tmux.keys("C-End")
        self.tmux.wait_for(lambda s: "\u25ba" in (self.tmux.lines()[19] or ""), what="the bar on the last row")
        self.leave_listing()
        self.quit()


if __name__ == "__main__":
    main()
