"""The Debian package: cpack -G DEB in the build tree, its control fields and
contents, and the program unpacked from it with dpkg-deb -x, run from another
directory, with its bash completion loaded as bash-completion loads it."""

import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

from tmux_driver import E2ETestCase, HELP_FILES, MENU_TITLES, PRESS_ANY_KEY, main

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# cpack makes the package; dpkg-shlibdeps (dpkg-dev) works out its dependencies,
# on the files that `file` finds to be programs.
TOOLS = ("cpack", "dpkg-deb", "dpkg-shlibdeps", "file", "readelf")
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


class Package(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        # The program the tests receive sits at the top of its build tree.
        build = os.path.dirname(os.path.abspath(cls.program))
        cls.work = tempfile.mkdtemp(prefix="clkbx-package-")
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        # A umask that leaves folders group-writable must not reach the package.
        run("cpack", "-G", "DEB", "-B", cls.work, cwd=build, preexec_fn=lambda: os.umask(0o002))
        debs = glob.glob(os.path.join(cls.work, "*.deb"))
        assert len(debs) == 1, "cpack made %r" % debs
        cls.deb = debs[0]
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
        self.assertEqual(fields["Version"], self.version)
        self.assertEqual(fields["Architecture"], architecture)
        self.assertEqual(fields["Section"], "utils")
        self.assertTrue(fields["Maintainer"])
        self.assertTrue(fields["Description"])
        # Worked out from the libraries the program links, with their versions.
        depends = fields.get("Depends", "")
        self.assertRegex(depends, r"(^|, )libc6 \(>= [0-9.]+\)")
        self.assertRegex(depends, r"(^|, )libncursesw6 \(>= [0-9.]+\)")

    def test_contents_modes_and_documents(self):
        listing = run("dpkg-deb", "-c", self.deb).splitlines()
        entries = {line.split()[-1]: line.split()[:2] for line in listing}
        files = sorted(path for path, (mode, _) in entries.items() if not mode.startswith("d"))
        self.assertEqual(files, sorted(["./usr/bin/clkbx", "./usr/share/man/man1/clkbx.1",
                                        "./usr/share/bash-completion/completions/clkbx",
                                        "./usr/share/doc/clkbx/copyright", "./usr/share/doc/clkbx/changelog",
                                        "./usr/share/doc/clkbx/README.md"] +
                                       ["./usr/share/clkbx/" + name for name in HELP_FILES]))
        for path, (mode, owner) in entries.items():
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                expected = "drwxr-xr-x" if mode.startswith("d") else \
                    "-rwxr-xr-x" if path == "./usr/bin/clkbx" else "-rw-r--r--"
                self.assertEqual(mode, expected)

        for packaged, source in (("copyright", "LICENSE"), ("changelog", "CHANGELOG.md"), ("README.md", "README.md")):
            self.assertEqual(text_of(self.packaged("share/doc/clkbx/" + packaged)),
                             text_of(os.path.join(SOURCE, source)))
        self.assertIn("Copyright (c) the clkbx authors", text_of(os.path.join(SOURCE, "LICENSE")))
        self.assertIn('"clkbx %s"' % self.version, text_of(self.packaged("share/man/man1/clkbx.1")).split("\n")[0])

        # Stripped, though the build it comes from keeps its symbols.
        def sections(path):
            return re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", run("readelf", "-S", "-W", path), re.M)
        self.assertIn(".symtab", sections(self.program))
        self.assertFalse({".symtab", ".debug_info"} & set(sections(self.unpacked)))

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
        sys.stderr.write("skipped: the package test needs %s (dpkg-deb from dpkg, dpkg-shlibdeps from dpkg-dev, "
                         "file, readelf from binutils)\n" % ", ".join(missing))
        sys.exit(SKIP)
    main()
