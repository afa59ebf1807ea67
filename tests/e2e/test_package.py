"""The Debian packages as tools/package.sh makes them (dpkg-buildpackage on a
copy of the tree, in a scratch folder): the source package and the binary
package's control fields and contents, lintian's verdict on the .dsc, the
.changes and the .deb, the program's hardening as its headers and code show
it, a second build in another folder at another time that gives the same
bytes, and the program unpacked from the package, run from another
directory, with its completion loaded by bash, zsh and fish from where each
shell looks."""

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

import shell_completion
from tmux_driver import E2ETestCase, HELP_FILES, MENU_TITLES, PRESS_ANY_KEY, main

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# dpkg-buildpackage (dpkg-dev) and debhelper build the packages; binutils reads the program.
# The completion is loaded by each shell, bash's through bash-completion.
TOOLS = ("dpkg-buildpackage", "dh", "dpkg-deb", "dpkg-parsechangelog", "readelf", "objdump", "zsh", "fish")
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


def bytes_of(path):
    with open(path, "rb") as f:
        return f.read()


def gunzipped(path):
    with gzip.open(path, "rt") as f:
        return f.read()


def package(build, **settings):
    """tools/package.sh into the folder build, with SOURCE_DATE_EPOCH unset
    (the build takes it from the changelog); its output."""
    env = dict(os.environ, CLKBX_PACKAGE_BUILD_DIR=build, CLKBX_PACKAGE_LINT="0", **settings)
    env.pop("SOURCE_DATE_EPOCH", None)
    # A umask that leaves folders group-writable must not reach the package.
    return run(os.path.join(SOURCE, "tools", "package.sh"), env=env, preexec_fn=lambda: os.umask(0o002))


class Package(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="clkbx-package-")
        # Beside the program the tests receive, at a path that stays the same
        # from run to run, so that ccache finds what it compiled last time.
        cls.build = os.path.join(os.path.dirname(os.path.abspath(cls.program)), "package-build")
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.addClassCleanup(shutil.rmtree, cls.build, ignore_errors=True)
        cls.log = package(cls.build)  # with the unit tests run at build time
        cls.version = run(cls.program, "--version").split()[1]
        cls.arch = run("dpkg", "--print-architecture").strip()
        cls.deb = os.path.join(cls.build, "clkbx_%s_%s.deb" % (cls.version, cls.arch))
        cls.dsc = os.path.join(cls.build, "clkbx_%s.dsc" % cls.version)
        cls.changes = os.path.join(cls.build, "clkbx_%s_%s.changes" % (cls.version, cls.arch))
        # The program as built, before the package strips it, and the flags it was built with.
        obj = glob.glob(os.path.join(cls.build, "clkbx-%s" % cls.version, "obj-*"))
        assert len(obj) == 1, "the build folders %r" % obj
        cls.built = os.path.join(obj[0], "clkbx")
        cls.compile_commands = os.path.join(obj[0], "compile_commands.json")
        cls.root = os.path.join(cls.work, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)
        cls.unpacked = os.path.join(cls.root, "usr", "bin", "clkbx")

    def packaged(self, path):
        return os.path.join(self.root, "usr", path)

    def test_source_and_binary_packages_and_their_fields(self):
        made = sorted(os.path.basename(path) for path in glob.glob(os.path.join(self.build, "clkbx*_*")))
        self.assertEqual(made, sorted("clkbx%s_%s%s" % parts for parts in [
            ("", self.version, ".dsc"), ("", self.version, ".tar.xz"),
            ("", self.version, "_%s.deb" % self.arch), ("-dbgsym", self.version, "_%s.deb" % self.arch),
            ("", self.version, "_%s.buildinfo" % self.arch), ("", self.version, "_%s.changes" % self.arch)]))
        dsc = text_of(self.dsc)
        self.assertRegex(dsc, r"(?m)^Format: 3\.0 \(native\)$")
        self.assertRegex(dsc, r"(?m)^Build-Depends: .*debhelper-compat \(= 13\)")
        self.assertRegex(dsc, r"(?m)^Build-Depends: .*libgtest-dev <!nocheck>")

        fields = dict(re.findall(r"^([A-Za-z-]+): (.*)$",
                                 run("dpkg-deb", "-f", self.deb, "Package", "Version", "Architecture", "Section",
                                     "Maintainer", "Depends", "Description"), re.M))
        self.assertEqual(fields["Package"], "clkbx")
        self.assertEqual(fields["Version"], self.version)  # a native package
        self.assertEqual(fields["Architecture"], self.arch)
        self.assertEqual(fields["Section"], "utils")
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>$")
        self.assertIn("short options such as -e", run("dpkg-deb", "-f", self.deb, "Description"))
        # Worked out from the libraries the program links, with their versions.
        self.assertRegex(fields["Depends"], r"(^|, )libc6 \(>= [0-9.]+\)")
        self.assertRegex(fields["Depends"], r"(^|, )libncursesw6 \(>= [0-9.]+\)")

    def test_unit_tests_run_at_build_time(self):
        self.assertRegex(self.log, r"100% tests passed, 0 tests failed out of [1-9]")
        self.assertNotIn("e2e.", self.log)

    def test_contents_modes_and_documents(self):
        listing = run("dpkg-deb", "-c", self.deb).splitlines()
        entries = {line.split()[-1]: line.split()[:2] for line in listing}
        files = sorted(path[len("./usr/"):] for path, (mode, _) in entries.items() if not mode.startswith("d"))
        doc = "share/doc/clkbx/"
        self.assertEqual([path for path in files if not path.startswith(doc)],
                         sorted(["bin/clkbx", "share/man/man1/clkbx.1.gz",
                                 "share/bash-completion/completions/clkbx", "share/zsh/vendor-completions/_clkbx",
                                 "share/fish/vendor_completions.d/clkbx.fish", "share/lintian/overrides/clkbx"] +
                                ["share/clkbx/" + name for name in HELP_FILES]))
        for path, (mode, owner) in entries.items():
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                expected = "drwxr-xr-x" if mode.startswith("d") else \
                    "-rwxr-xr-x" if path == "./usr/bin/clkbx" else "-rw-r--r--"
                self.assertEqual(mode, expected)

        # The documents as they stand in the tree, compressed where they are
        # large: the README, the changes, doc/'s pages and its decision records
        # in a folder of their own, but not the working notes of doc/notes/.
        documents = ["README.md", "CHANGELOG.md"] + \
            [os.path.relpath(path, SOURCE) for path in glob.glob(os.path.join(SOURCE, "doc", "*.md"))] + \
            [os.path.relpath(path, SOURCE) for path in glob.glob(os.path.join(SOURCE, "doc", "decisions", "*.md"))]
        shipped = []
        for document in documents:
            with self.subTest(document=document):
                name = doc + re.sub(r"^doc/", "", document)
                packaged = self.packaged(name)
                if name + ".gz" in files:
                    packaged += ".gz"
                    self.assertGreater(os.path.getsize(os.path.join(SOURCE, document)), 4096)
                    self.assertEqual(gunzipped(packaged), text_of(os.path.join(SOURCE, document)))
                else:
                    self.assertEqual(text_of(packaged), text_of(os.path.join(SOURCE, document)))
                shipped.append(os.path.relpath(packaged, self.packaged("")))
        self.assertEqual(sorted(path for path in files if path.startswith(doc)),
                         sorted(shipped + [doc + "copyright", doc + "changelog.gz"]))

        # The changelog is debian/changelog, CHANGELOG.md in Debian's form:
        # its latest entry is this version, of the date of its heading, with its items.
        changelog = self.packaged(doc + "changelog.gz")
        self.assertEqual(gunzipped(changelog), text_of(os.path.join(SOURCE, "debian", "changelog")))
        changes = text_of(os.path.join(SOURCE, "CHANGELOG.md"))
        latest = re.search(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)\n(.*?)(?=^## |\Z)", changes, re.M | re.S)
        self.assertEqual(latest.group(1), self.version)
        self.assertEqual(run("dpkg-parsechangelog", "-l", changelog, "-S", "Version").strip(), self.version)
        self.assertEqual(run("date", "-u", "-d", run("dpkg-parsechangelog", "-l", changelog, "-S", "Date"),
                             "+%Y-%m-%d").strip(), latest.group(2))
        packaged_changes = " ".join(run("dpkg-parsechangelog", "-l", changelog, "-S", "Changes").split())
        for item in re.findall(r"^- (.*?)(?=^- |^\S|\Z)", latest.group(3), re.M | re.S):
            self.assertIn("* " + " ".join(item.split()), packaged_changes)
        # Machine-readable, with LICENSE's year, holder and text.
        license_text = text_of(os.path.join(SOURCE, "LICENSE"))
        holder = re.search(r"^Copyright \(c\) (\d{4}\S* .+)$", license_text, re.M).group(1)
        copyright_text = text_of(self.packaged(doc + "copyright"))
        self.assertTrue(copyright_text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nFiles: *\nCopyright: %s\nLicense: Expat\n" % holder, copyright_text)
        stanza = copyright_text.split("License: Expat\n", 1)[1]
        self.assertEqual("\n".join("" if line == " ." else line[1:] for line in stanza.splitlines()),
                         license_text.split(holder + "\n\n", 1)[1].rstrip("\n"))
        # The manual page's header: the version and the release date.
        header = gunzipped(self.packaged("share/man/man1/clkbx.1.gz")).split("\n")[0]
        self.assertRegex(header, r'^\.TH CLKBX 1 "%s" "clkbx %s" ' % (latest.group(2), re.escape(self.version)))

        # Stripped, though the build it comes from keeps its symbols.
        def sections(path):
            return re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", run("readelf", "-S", "-W", path), re.M)
        self.assertIn(".symtab", sections(self.built))
        self.assertFalse({".symtab", ".debug_info", ".comment"} & set(sections(self.unpacked)))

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
        # Every source compiled with the flags, also those that leave no mark
        # the headers show (the control-flow note needs the C library's start
        # files to carry it too).
        with open(self.compile_commands) as f:
            commands = [entry["command"] for entry in json.load(f)]
        wanted = ["-D_FORTIFY_SOURCE=", "-fstack-protector-strong", "-Werror=format-security",
                  "-fstack-clash-protection"]
        if self.arch in ("amd64", "i386"):
            wanted.append("-fcf-protection")
        self.assertTrue(commands)
        for command in commands:
            for flag in wanted:
                self.assertTrue(any(word.startswith(flag) for word in command.split()), (flag, command))
        # A frame larger than a page is entered a page at a time, each touched
        # on the way ("or $0x0,(%rsp)"), so that the stack cannot leap over
        # its guard page into other memory.
        if self.arch == "amd64":
            code = run("objdump", "-d", "--no-show-raw-insn", self.unpacked)
            self.assertRegex(code, r"sub\s+\$0x1000,%rsp\s*\n.*or[lq]?\s+\$0x0,\(%rsp\)")

    def test_lintian_reports_nothing_on_the_dsc_changes_and_deb(self):
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed (tools/package.sh installs it)")
        # No error, warning or informational tag: those that stay on purpose
        # are overridden, each with its reason, which lintian shows as N:
        # lines before the O: line of the tag it kept quiet (an unused
        # override is a tag itself). lintian leaves its working files in TMPDIR.
        for path in (self.dsc, self.changes, self.deb):
            with self.subTest(os.path.basename(path)):
                result = subprocess.run(["lintian", "--display-info", "--show-overrides", path],
                                        capture_output=True, text=True, env=dict(os.environ, TMPDIR=self.work))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                lines = result.stdout.splitlines()
                self.assertEqual([line for line in lines if re.match(r"[EWI]: ", line)], [])
                for before, line in zip([""] + lines, lines):
                    if line.startswith("O: "):
                        self.assertTrue(before.startswith("N: "), "no reason given for " + line)

    def test_a_second_build_elsewhere_later_gives_the_same_bytes(self):
        # Another folder, another time zone, a later time and no unit tests:
        # none may reach the packages.
        other = os.path.join(self.work, "again", "elsewhere")
        package(other, TZ="Pacific/Kiritimati", DEB_BUILD_OPTIONS="nocheck")
        names = ["clkbx_%s.dsc" % self.version, "clkbx_%s.tar.xz" % self.version,
                 "clkbx_%s_%s.deb" % (self.version, self.arch), "clkbx-dbgsym_%s_%s.deb" % (self.version, self.arch)]
        for name in names:
            with self.subTest(name):
                self.assertEqual(bytes_of(os.path.join(other, name)), bytes_of(os.path.join(self.build, name)))
        # The files' times in the package are the changelog's date.
        changelog_date = run("dpkg-parsechangelog", "-l", os.path.join(SOURCE, "debian", "changelog"),
                             "-S", "Timestamp").strip()
        listing = subprocess.run("dpkg-deb --fsys-tarfile %s | tar -tv --full-time -f -" % shlex.quote(self.deb),
                                 shell=True, capture_output=True, text=True, env=dict(os.environ, TZ="UTC"))
        stamps = set(re.findall(r" (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) ", listing.stdout))
        self.assertEqual(stamps, {run("date", "-u", "-d", "@" + changelog_date, "+%Y-%m-%d %H:%M:%S").strip()})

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

    def test_each_shell_loads_the_packaged_completion_from_where_it_looks(self):
        cases = [["--encrypt", "--method", ""], ["--stats", "--"]]
        expected = [["1", "2", "3", "4", "5"], ["--", "--json", "--quiet"]]
        lines = [shell_completion.line_of(words) for words in cases]
        home = os.path.join(self.work, "home")
        os.makedirs(home, exist_ok=True)
        share = self.packaged("share")
        # bash-completion sources a command's script from inside a function on
        # its first completion, from share/bash-completion/completions of each
        # folder of XDG_DATA_DIRS (/usr/share among them).
        loader = "source %s\n__load_completion clkbx || exit 3" % shlex.quote(BASH_COMPLETION)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "XDG_DATA_DIRS": share}
        self.assertEqual(shell_completion.bash(loader, cases, self.tmux.workdir, env=env), expected)
        # zsh reads the folders of $fpath, Debian's zsh among them
        # /usr/share/zsh/vendor-completions for packages' completion.
        self.assertIn("/usr/share/zsh/vendor-completions", run("zsh", "-fc", "print -l $fpath").split("\n"))
        self.assertEqual(shell_completion.zsh(os.path.join(share, "zsh", "vendor-completions"), lines,
                                              self.tmux.workdir, home), expected)
        # fish reads fish/vendor_completions.d of each data folder, /usr/share when none is set.
        folders = run("fish", "-c", "string join \\n -- $fish_complete_path",
                      env=dict(os.environ, HOME=home, XDG_DATA_DIRS="")).split("\n")
        self.assertIn("/usr/share/fish/vendor_completions.d", folders)
        self.assertEqual(shell_completion.fish(os.path.dirname(self.unpacked), lines, self.tmux.workdir, home,
                                               data_dir=share), expected)


if __name__ == "__main__":
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if not os.path.exists(BASH_COMPLETION):
        missing.append(BASH_COMPLETION)
    if missing:
        sys.stderr.write("skipped: the package test needs %s (dpkg-buildpackage and dpkg-deb from dpkg-dev, "
                         "dh from debhelper, readelf and objdump from binutils, bash-completion, zsh and fish; "
                         "tools/ensure-deps.sh installs them)\n" % ", ".join(missing))
        sys.exit(SKIP)
    main()
