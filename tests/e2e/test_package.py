"""The Debian package as tools/package.sh makes it (a hardened Release build
in a scratch folder): its control fields and contents, lintian's verdict, the
program's hardening as its headers show it, and the program unpacked from it
with dpkg-deb -x, run from another directory, with its bash completion loaded
as bash-completion loads it."""

import glob
import gzip
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

from tmux_driver import E2ETestCase, HELP_FILES, MENU_TITLES, PRESS_ANY_KEY, main

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# cpack makes the package; dpkg-shlibdeps and dpkg-buildflags (dpkg-dev) work
# out its dependencies (on the files that `file` finds to be programs) and its flags.
TOOLS = ("cpack", "dpkg-deb", "dpkg-shlibdeps", "dpkg-buildflags", "file", "readelf")
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
SKIP = 77  # the exit status CTest reports as a skipped test


def run(*command, **options):
    result = subprocess.run(list(command), capture_output=True, text=True, **options)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(command), result.returncode,
                                                         result.stdout, result.stderr))
    return result.stdout


def text_of(path):
    with open(path) as f:
        return f.read()


def gunzipped(path):
    with gzip.open(path, "rt") as f:
        return f.read()


class Package(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="clkbx-package-")
        # Beside the program the tests receive, at a path that stays the same
        # from run to run, so that ccache finds what it compiled last time.
        cls.build = os.path.join(os.path.dirname(os.path.abspath(cls.program)), "package-build")
        # lintian, when there is one, runs in its own test below.
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.addClassCleanup(shutil.rmtree, cls.build, ignore_errors=True)
        env = dict(os.environ, CLKBX_PACKAGE_BUILD_DIR=cls.build, CLKBX_PACKAGE_LINT="0")
        # A umask that leaves folders group-writable must not reach the package.
        run(os.path.join(SOURCE, "tools", "package.sh"), env=env, preexec_fn=lambda: os.umask(0o002))
        debs = glob.glob(os.path.join(cls.build, "*.deb"))
        assert len(debs) == 1, "package.sh made %r" % debs
        cls.deb = debs[0]
        cls.built = os.path.join(cls.build, "clkbx")  # the program as built, before the package strips it
        cls.root = os.path.join(cls.work, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)
        cls.unpacked = os.path.join(cls.root, "usr", "bin", "clkbx")
        cls.version = run(cls.program, "--version").split()[1]

    def packaged(self, path):
        return os.path.join(self.root, "usr", path)

    def test_control_fields(self):
        architecture = run("dpkg", "--print-architecture").strip()
        self.assertEqual(os.path.basename(self.deb), "clkbx_%s_%s.deb" % (self.version, architecture))
        fields = dict(re.findall(r"^([A-Za-z-]+): (.*)$",
                                 run("dpkg-deb", "-f", self.deb, "Package", "Version", "Architecture", "Section",
                                     "Maintainer", "Depends", "Description"), re.M))
        self.assertEqual(fields["Package"], "clkbx")
        self.assertEqual(fields["Version"], self.version)  # a native package
        self.assertEqual(fields["Architecture"], architecture)
        self.assertEqual(fields["Section"], "utils")
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$")
        self.assertTrue(fields["Description"])
        description = run("dpkg-deb", "-f", self.deb, "Description")
        self.assertIn("short options such as -e", description)
        # Worked out from the libraries the program links, with their versions.
        depends = fields.get("Depends", "")
        self.assertRegex(depends, r"(^|, )libc6 \(>= [0-9.]+\)")
        self.assertRegex(depends, r"(^|, )libncursesw6 \(>= [0-9.]+\)")

    def test_contents_modes_and_documents(self):
        listing = run("dpkg-deb", "-c", self.deb).splitlines()
        entries = {line.split()[-1]: line.split()[:2] for line in listing}
        files = sorted(path for path, (mode, _) in entries.items() if not mode.startswith("d"))
        self.assertEqual(files, sorted(["./usr/bin/clkbx", "./usr/share/man/man1/clkbx.1.gz",
                                        "./usr/share/bash-completion/completions/clkbx",
                                        "./usr/share/doc/clkbx/copyright", "./usr/share/doc/clkbx/changelog.gz",
                                        "./usr/share/doc/clkbx/README.md"] +
                                       ["./usr/share/clkbx/" + name for name in HELP_FILES]))
        for path, (mode, owner) in entries.items():
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                expected = "drwxr-xr-x" if mode.startswith("d") else \
                    "-rwxr-xr-x" if path == "./usr/bin/clkbx" else "-rw-r--r--"
                self.assertEqual(mode, expected)

        doc = self.packaged("share/doc/clkbx/")
        self.assertEqual(text_of(doc + "README.md"), text_of(os.path.join(SOURCE, "README.md")))
        # The changelog in Debian's form, made from CHANGELOG.md: its latest
        # entry is this version, of the date of its heading, with its items.
        changes = text_of(os.path.join(SOURCE, "CHANGELOG.md"))
        latest = re.search(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)\n(.*?)(?=^## |\Z)", changes, re.M | re.S)
        with gzip.open(doc + "changelog.gz", "rt") as f:
            self.assertTrue(f.read().startswith("clkbx (%s) unstable; urgency=medium\n" % self.version))
        self.assertEqual(latest.group(1), self.version)
        self.assertEqual(run("dpkg-parsechangelog", "-l", doc + "changelog.gz", "-S", "Version").strip(), self.version)
        self.assertEqual(run("date", "-u", "-d", run("dpkg-parsechangelog", "-l", doc + "changelog.gz", "-S", "Date"),
                             "+%Y-%m-%d").strip(), latest.group(2))
        packaged_changes = " ".join(run("dpkg-parsechangelog", "-l", doc + "changelog.gz", "-S", "Changes").split())
        for item in re.findall(r"^- (.*?)(?=^- |^\S|\Z)", latest.group(3), re.M | re.S):
            self.assertIn("* " + " ".join(item.split()), packaged_changes)
        # Machine-readable, made from LICENSE: its year and holder, its text.
        license_text = text_of(os.path.join(SOURCE, "LICENSE"))
        holder = re.search(r"^Copyright \(c\) (\d{4}\S* .+)$", license_text, re.M).group(1)
        copyright_text = text_of(doc + "copyright")
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nFiles: *\nCopyright: %s\nLicense: Expat\n" % holder, copyright_text)
        stanza = copyright_text.split("License: Expat\n", 1)[1]
        self.assertEqual("\n".join("" if line == " ." else line[1:] for line in stanza.splitlines()),
                         license_text.split(holder + "\n\n", 1)[1].rstrip("\n"))
        # The manual page's header: the version and the release date.
        header = gunzipped(self.packaged("share/man/man1/clkbx.1.gz")).split("\n")[0]
        self.assertRegex(header, r'^\.TH CLKBX 1 "\d{4}-\d{2}-\d{2}" "clkbx %s" ' % re.escape(self.version))

        # Stripped, though the build it comes from keeps its symbols.
        def sections(path):
            return re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", run("readelf", "-S", "-W", path), re.M)
        self.assertIn(".symtab", sections(self.built))
        self.assertFalse({".symtab", ".debug_info"} & set(sections(self.unpacked)))

    def test_program_is_hardened(self):
        def readelf(*options):
            return run("readelf", "-W", *options, self.unpacked)
        self.assertRegex(readelf("-h"), r"Type:\s+DYN ")  # a position-independent executable
        dynamic = readelf("-d")
        self.assertRegex(dynamic, r"\(FLAGS_1\)\s+Flags:.* PIE")
        self.assertRegex(dynamic, r"\(FLAGS\)\s+.*BIND_NOW")  # relocations done at start, then read-only
        self.assertIn("GNU_RELRO", readelf("-l"))
        symbols = readelf("--dyn-syms")
        self.assertIn("__stack_chk_fail", symbols)
        self.assertRegex(symbols, r" __\w+_chk@")  # a fortified call
        # Every source compiled with the flags that leave no mark the headers
        # show (the control-flow note needs the C library's start files to
        # carry it too).
        with open(os.path.join(self.build, "compile_commands.json")) as f:
            commands = [entry["command"] for entry in json.load(f)]
        wanted = ["-D_FORTIFY_SOURCE=", "-fstack-protector-strong", "-Werror=format-security"]
        if run("dpkg", "--print-architecture").strip() in ("amd64", "i386"):
            wanted.append("-fcf-protection")
        self.assertTrue(commands)
        for command in commands:
            for flag in wanted:
                self.assertTrue(any(word.startswith(flag) for word in command.split()), (flag, command))

    def test_lintian_reports_no_error_or_warning(self):
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed (tools/package.sh installs it)")
        # lintian leaves its working files in TMPDIR: the test's own folder.
        result = subprocess.run(["lintian", "--display-info", "--fail-on", "error,warning", self.deb],
                                capture_output=True, text=True, env=dict(os.environ, TMPDIR=self.work))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        tags = set(re.findall(r"^([EWIP]): clkbx[^:]*: (\S+)", result.stdout, re.M))
        self.assertEqual({tag for kind, tag in tags if kind in "EW"}, set())
        # Each informational tag that stays is named in the packaging page with its reason.
        page = text_of(os.path.join(SOURCE, "doc", "packaging.md"))
        for kind, tag in tags:
            with self.subTest(tag):
                self.assertIn("`%s`" % tag, page)

    def test_unpacked_program_reports_its_version_and_finds_its_help_from_another_directory(self):
        self.assertEqual(run(self.unpacked, "--version", cwd=self.tmux.workdir), "clkbx %s\n" % self.version)
        self.assertEqual(os.listdir(self.tmux.workdir), [])  # nothing to find in the current directory
        self.tmux.program = self.unpacked
        self.tmux.start()
        self.show_title_help()
        self.tmux.keys("Escape")
        self.tmux.wait_for(PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.quit()

    def test_bash_completion_loads_the_packaged_script(self):
        if not os.path.exists(BASH_COMPLETION):
            self.skipTest("bash-completion is not installed (%s missing)" % BASH_COMPLETION)
        # bash-completion sources a command's script from inside a function on
        # its first completion, looking in share/bash-completion/completions of
        # each folder of XDG_DATA_DIRS.
        script = ("source %s\n__load_completion clkbx || exit 3\ncomplete -p clkbx\n"
                  "COMP_WORDS=(clkbx --encrypt --method '')\nCOMP_CWORD=3\n_clkbx\necho \"${COMPREPLY[*]}\"\n"
                  % shlex.quote(BASH_COMPLETION))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.tmux.workdir,
               "XDG_DATA_DIRS": self.packaged("share")}
        output = run("bash", "--norc", "--noprofile", "-c", script, env=env, cwd=self.tmux.workdir)
        self.assertEqual(output, "complete -F _clkbx clkbx\n1 2 3 4 5\n")


if __name__ == "__main__":
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        sys.stderr.write("skipped: the package test needs %s (dpkg-deb from dpkg, dpkg-shlibdeps and "
                         "dpkg-buildflags from dpkg-dev, file, readelf from binutils)\n" % ", ".join(missing))
        sys.exit(SKIP)
    main()
