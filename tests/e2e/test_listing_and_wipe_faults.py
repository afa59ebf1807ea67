"""The listing acts on the files it showed, and the wipe under faults, in a
real terminal and on the command line: an alias taken over by a file created
after the listing, a bad place in the middle of a file, and a sparse file on
a full file system (a small loop-mounted image, where mounting works)."""

import os
import subprocess
import tempfile

from tmux_driver import E2ETestCase, MENU_TITLES, dos_alias, main, sample, shim_env

BAR_OPEN, BAR_CLOSE = "\u25ba", "\u25c4"  # characters 16 and 17
MIB = 1 << 20
WIPED = 0xF6  # the last pattern


class ListingTestCase(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.data = os.path.join(self.tmux.workdir, "data")
        os.mkdir(self.data)

    # Files of the listed folder, through the work folder's own helpers.
    def data_path(self, name):
        return self.path(os.path.join("data", name))

    def write_data(self, name, data):
        self.write_file(os.path.join("data", name), data)

    def read_data(self, name):
        return self.read_file(os.path.join("data", name))

    def open_listing(self, menu_key="f", title="Where is the file for statistics?", env=""):
        super().open_listing(menu_key, title, env=env)
        self.tmux.wait_for("Directory of")

    def wait_barred(self, name):
        self.tmux.wait_for(lambda s: (self.list_row(name) or "").startswith(" " + BAR_OPEN + name),
                           what="the bar on %s" % name)

    def wipe_under_bar(self, until):
        self.tmux.keys("w")
        self.tmux.wait_for("OK to totally and forever wipe the highlighted file (Y/N)?")
        self.tmux.keys("y")
        return self.tmux.wait_for(until, timeout=60)

    def leave_listing_and_quit(self):
        self.tmux.wait_for(lambda s: "Wipe File" not in s, what="the wipe window to close")
        self.tmux.keys("Escape")
        self.tmux.wait_for(lambda s: "Directory of" not in s and MENU_TITLES in s, what="the menu")
        self.quit()

    def shim_env(self, shim="fail_write_range", **settings):
        return shim_env(shim, asan_options=self.tmux.env["ASAN_OPTIONS"], **settings)

    def mount_small_ext4(self, size):
        """A fresh ext4 image of `size` bytes mounted on the listed folder,
        unmounted and removed at the end; skips where it cannot be."""
        if os.geteuid() != 0:
            self.skipTest("mounting a loop image needs root")
        handle, image = tempfile.mkstemp(prefix="clkbx-disk-", suffix=".img")
        os.close(handle)
        self.addCleanup(os.unlink, image)
        os.truncate(image, size)
        # 256-byte inodes: room for the birth time, as ext4 makes them by default.
        for command in (["mkfs.ext4", "-q", "-F", "-m", "0", "-I", "256", image],
                        ["mount", "-o", "loop", image, self.data]):
            result = subprocess.run(command, capture_output=True, text=True)
            if result.returncode != 0:
                self.skipTest("cannot mount a loop image here (%s: %s)" % (command[0], result.stderr.strip()))
        # Undone before the image and the session's folder, which holds the mount point, are removed.
        self.addCleanup(subprocess.run, ["umount", self.data], capture_output=True)
        return image

    def run_cli(self, *args, env=None, cwd=None):
        full_env = dict(self.tmux.env)
        full_env.update(env or {})
        result = subprocess.run([self.tmux.program] + list(args), cwd=cwd or self.data, env=full_env,
                                capture_output=True, timeout=120, start_new_session=True)
        return result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1")


class ListedFile(ListingTestCase):
    def test_an_alias_taken_over_after_the_listing_never_reaches_the_newcomer(self):
        self.write_data("longname_b.txt", b"listed")
        os.link(self.data_path("longname_b.txt"), os.path.join(self.tmux.workdir, "witness"))
        self.open_listing()
        self.wait_barred(dos_alias("longname_b.txt"))
        # A newcomer that sorts first must not take the entry over.
        self.write_data("longname_a.txt", b"newcomer")
        self.wipe_under_bar("Deleting")
        self.tmux.wait_for(lambda s: (self.list_row("Deleted") or "").startswith(" " + BAR_OPEN),
                           what="the entry marked Deleted")
        self.assertFalse(os.path.exists(self.data_path("longname_b.txt")))
        self.assertEqual(self.read_data("longname_a.txt"), b"newcomer")
        with open(os.path.join(self.tmux.workdir, "witness"), "rb") as f:
            self.assertEqual(f.read(), bytes([WIPED]) * 6)
        self.leave_listing_and_quit()

        # A pick: the listed file moved away and another put under its name.
        os.remove(self.data_path("longname_a.txt"))
        self.write_data("longname_b.txt", b"listed again")
        self.open_listing()
        self.wait_barred(dos_alias("longname_b.txt"))
        os.rename(self.data_path("longname_b.txt"), self.data_path("moved"))
        self.write_data("longname_b.txt", b"not the listed file")
        self.tmux.keys("Enter")
        self.wait_for_all("Error With File Name", dos_alias("longname_b.txt"))
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: "Error With File Name" not in s and MENU_TITLES in s, what="the menu")
        self.quit()
        self.assertEqual(self.read_data("longname_b.txt"), b"not the listed file")
        self.assertEqual(self.read_data("moved"), b"listed again")


class AFileMadeAgainUnderTheSameInode(ListingTestCase):
    """An editor that saves by delete and create: on ext4 the new file gets
    the listed file's inode number back. W and a pick must leave it alone."""

    def setUp(self):
        super().setUp()
        self.mount_small_ext4(4 * MIB)
        os.rmdir(self.data_path("lost+found"))

    def save_again(self, text):
        listed = os.stat(self.data_path("doc.txt")).st_ino
        os.remove(self.data_path("doc.txt"))
        self.write_data("doc.txt", text)
        self.assertEqual(os.stat(self.data_path("doc.txt")).st_ino, listed, "ext4 gave the inode back")

    def test_wipe_and_pick(self):
        self.write_data("doc.txt", b"first version")
        self.open_listing()
        self.wait_barred("DOC.TXT")
        self.save_again(b"saved again")
        self.wipe_under_bar("No such file")
        self.wait_barred("DOC.TXT")
        self.assertEqual(self.read_data("doc.txt"), b"saved again")
        self.leave_listing_and_quit()

        self.open_listing()
        self.wait_barred("DOC.TXT")
        self.save_again(b"saved once more")
        self.tmux.keys("Enter")
        self.wait_for_all("Error With File Name", "DOC.TXT")
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: "Error With File Name" not in s and MENU_TITLES in s, what="the menu")
        self.quit()
        self.assertEqual(self.read_data("doc.txt"), b"saved once more")


class WipeOverABadPlace(ListingTestCase):
    """Writes into one stretch of the file fail: the rest is still overwritten
    with every pattern, and the file is kept so it can be wiped again."""

    SIZE = 3 * MIB + 100
    BAD = (MIB, MIB + 65536)

    def check_kept(self, name, original):
        after = self.read_data(name)
        self.assertEqual(len(after), len(original))
        start, end = self.BAD
        self.assertEqual(after[:start], bytes([WIPED]) * start)
        self.assertEqual(after[start:end], original[start:end])
        self.assertEqual(after[end:], bytes([WIPED]) * (len(original) - end), "the data past the failure")

    def settings(self, name):
        return self.shim_env(CLKBX_FAIL_NAME="/" + name, CLKBX_FAIL_FROM=str(self.BAD[0]),
                             CLKBX_FAIL_TO=str(self.BAD[1]))

    def test_command_line(self):
        original = sample(self.SIZE)
        self.write_data("bad.bin", original)
        code, out, err = self.run_cli("--wipe", "--yes", "--quiet", "bad.bin", env=self.settings("bad.bin"))
        self.assertEqual((code, out), (1, ""), err)
        self.assertEqual(err, "clkbx: error writing 'bad.bin' while wiping; it was kept, since not all of it "
                              "could be overwritten\n")
        self.check_kept("bad.bin", original)

    def test_full_screen(self):
        original = sample(self.SIZE)
        self.write_data("bad.bin", original)
        env = " ".join("%s='%s'" % item for item in self.settings("bad.bin").items())
        self.open_listing(env=env)
        self.wait_barred("BAD.BIN")
        screen = self.wipe_under_bar("Error occured!  Operation not successfuly completed!")
        self.assertNotIn("Deleting", screen)
        self.wait_barred("BAD.BIN")  # the entry keeps its name
        self.check_kept("bad.bin", original)
        self.leave_listing_and_quit()


class WipeWhileTheNameIsTakenOver(ListingTestCase):
    """Another file is renamed over the name while the wipe runs: the wipe
    finishes on the file it opened and leaves the newcomer and its name alone."""

    def settings(self):
        self.write_data("newcomer", b"renamed over the name")
        return self.shim_env("replace_on_fsync", CLKBX_REPLACE_NAME="/victim.txt",
                             CLKBX_REPLACE_WITH=self.data_path("newcomer"))

    def setUp(self):
        super().setUp()
        self.write_data("victim.txt", b"v" * 10000)
        os.link(self.data_path("victim.txt"), os.path.join(self.tmux.workdir, "witness"))

    def check(self):
        self.assertEqual(self.read_data("victim.txt"), b"renamed over the name")
        with open(os.path.join(self.tmux.workdir, "witness"), "rb") as f:
            self.assertEqual(f.read(), bytes([WIPED]) * 10000)

    def test_command_line(self):
        code, out, err = self.run_cli("--wipe", "--yes", "--quiet", "victim.txt", env=self.settings())
        self.assertEqual((code, out, err), (1, "", "clkbx: 'victim.txt' was overwritten but could not be deleted: "
                                                     "the name now reaches another file\n"
                                                     "clkbx: 'victim.txt' had 1 other name (a hard link), not deleted: "
                                                     "it now holds the last wipe pattern in place of the data\n"))
        self.check()

    def test_full_screen(self):
        env = " ".join("%s='%s'" % item for item in self.settings().items())
        self.open_listing(env=env)
        self.tmux.keys("Down")  # past NEWCOMER
        self.wait_barred("VICTIM.TXT")
        self.wipe_under_bar("Error occured!  Operation not successfuly completed!")
        self.wait_barred("VICTIM.TXT")
        self.check()
        self.leave_listing_and_quit()


class WipeOnAFullDisk(ListingTestCase):
    """A sparse file whose secret lies past a hole, on a file system with no
    free block left: the hole cannot be filled, but nothing needs it; the
    secret must be gone from the device."""

    SECRET = b"".join(b"CLKBX-SECRET-%05d|" % i for i in range(400))

    def setUp(self):
        # Checked before a session is started for nothing.
        if os.geteuid() != 0:
            self.skipTest("mounting a loop image needs root")
        super().setUp()
        self.image = self.mount_small_ext4(8 * MIB)
        self.make_sparse_file_and_fill_the_disk()

    def make_sparse_file_and_fill_the_disk(self):
        fd = os.open(self.data_path("sparse.bin"), os.O_WRONLY | os.O_CREAT, 0o644)
        os.write(fd, b"h" * 4096)
        os.pwrite(fd, self.SECRET, 2 * MIB)
        os.fsync(fd)
        os.close(fd)
        fd = os.open(self.data_path("filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while True:
                os.write(fd, b"\0" * 65536)
        except OSError:
            pass
        try:
            while True:
                os.write(fd, b"\0" * 1024)
        except OSError:
            pass
        os.fsync(fd)
        os.close(fd)
        # Full: the hole of the sparse file cannot be given a block.
        fd = os.open(self.data_path("sparse.bin"), os.O_WRONLY)
        with self.assertRaises(OSError):
            os.pwrite(fd, b"x" * 4096, MIB)
            os.fsync(fd)
        os.close(fd)
        self.assertIn(self.SECRET, self.device_bytes())

    def device_bytes(self):
        subprocess.run(["sync"], check=True)
        with open(self.image, "rb") as f:
            return f.read()

    def unmounted_device_bytes(self):
        subprocess.run(["umount", self.data], check=True)
        return self.device_bytes()

    def test_command_line(self):
        self.assertEqual(self.run_cli("--wipe", "--yes", "--quiet", "sparse.bin"), (0, "", ""))
        self.assertFalse(os.path.exists(self.data_path("sparse.bin")))
        self.assertNotIn(self.SECRET[:18], self.unmounted_device_bytes())

    def test_full_screen(self):
        self.open_listing()
        self.tmux.keys("Down")
        self.wait_barred("SPARSE.BIN")
        self.wipe_under_bar("Deleting")
        self.tmux.wait_for(lambda s: (self.list_row("Deleted") or "").startswith(" " + BAR_OPEN),
                           what="the entry marked Deleted")
        self.assertNotIn("Error occured!", self.tmux.screen())
        self.leave_listing_and_quit()
        self.assertFalse(os.path.exists(self.data_path("sparse.bin")))
        self.assertNotIn(self.SECRET[:18], self.unmounted_device_bytes())


if __name__ == "__main__":
    main()
