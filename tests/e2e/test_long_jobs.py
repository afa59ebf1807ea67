"""Long jobs on the full screen: the trace of Encrypt and Decrypt and FileStat's reading line move
while a slow source is read, Esc stops any of them with nothing written and the source intact, a key
typed meanwhile waits for the next prompt, and a temporary the program cannot remove is named in the
box that reports the failure."""

import glob
import os
import re
import time

from tmux_driver import E2ETestCase, MENU_TITLES, PRESS_ANY_KEY, main, sample, shim_path

BLOCK_NUMBER = re.compile(r"\*\*\* Block (\d+) \*\*\*")


def preload(*names, **settings):
    """Assignments before a command that preload the test libraries named, with their settings."""
    parts = ["LD_PRELOAD='%s'" % ":".join(shim_path(name) for name in names),
             "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0"]
    return " ".join(parts + ["%s=%s" % item for item in settings.items()])


class LongJobs(E2ETestCase):
    def big_file(self, name, size):
        with open(self.path(name), "wb") as f:
            f.write(sample(1 << 16) * (size >> 16))
        with open(self.path(name), "rb") as f:
            return f.read()

    def temporaries(self):
        return glob.glob(os.path.join(self.tmux.workdir, ".clkbx-*"))

    def start_job(self, menu_key, source, destination):
        """From the menu: Encrypt or Decrypt by name from SOURCE into DESTINATION."""
        self.tmux.keys("Home", menu_key, "t")
        self.tmux.wait_for("Name of file to modify?")
        self.tmux.keys("C-Home")
        self.tmux.type(source)
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: "Destination: " in s and ("Encrypt File" in s or "Decrypt File" in s),
                           what="the options form")
        self.tmux.keys("C-Home")
        self.tmux.type(destination)
        self.tmux.keys("Enter")

    def blocks_while_running(self, least):
        """The block numbers seen while the trace runs, until `least` different ones were seen."""
        seen = []
        deadline = time.time() + 30
        while len(set(seen)) < least and time.time() < deadline:
            screen = self.tmux.screen()
            self.assertNotIn(PRESS_ANY_KEY, screen, "the job ended before the trace was seen moving")
            found = BLOCK_NUMBER.search(screen)
            if found:
                seen.append(int(found.group(1)))
            time.sleep(0.1)
        return seen

    def test_the_trace_follows_a_slow_source_and_ends_as_always(self):
        plain = self.big_file("BIG.TXT", 48 << 20)  # 192 reads of 256 KiB, 40 ms each
        self.start_to_menu(env=preload("slow_read"))
        self.start_job("e", "BIG.TXT", "BIG.ENC")
        seen = self.blocks_while_running(3)
        self.assertGreaterEqual(len(set(seen)), 3, "block numbers seen: %r" % seen)
        self.assertEqual(seen, sorted(seen), "the blocks are traced in order")
        screen = self.wait_for_all("*** Block 3073 ***", "- size of block read = 0",
                                   "- writing 0 bytes to destination file", PRESS_ANY_KEY)
        self.assertNotIn("Cancelled", screen)
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing Files" not in s, what="the menu again")
        self.assertEqual(os.path.getsize(self.path("BIG.ENC")), len(plain))
        self.quit()

    def test_esc_stops_encrypt_and_decrypt_with_nothing_written(self):
        plain = self.big_file("BIG.TXT", 48 << 20)
        self.write_file("OLD.TXT", b"the old contents")
        self.start_to_menu(env=preload("slow_read"))
        for menu_key, destination in (("e", "NEW.ENC"), ("d", "OLD.TXT")):
            with self.subTest(menu_key=menu_key):
                self.start_job(menu_key, "BIG.TXT", destination)
                if destination == "OLD.TXT":
                    self.tmux.wait_for("OK to erase")
                    self.tmux.keys("y")
                self.blocks_while_running(2)
                self.tmux.keys("Escape")
                screen = self.wait_for_all("Cancelled with Esc.  No output file was written.", PRESS_ANY_KEY)
                self.assertIsNotNone(BLOCK_NUMBER.search(screen), "the trace stays above the line")
                self.assertEqual(self.temporaries(), [])
                self.tmux.keys("Enter")
                self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing Files" not in s, what="the menu")
        self.assertFalse(os.path.exists(self.path("NEW.ENC")))
        self.assertEqual(self.read_file("OLD.TXT"), b"the old contents")
        self.assertEqual(self.read_file("BIG.TXT"), plain)
        self.quit()

    def test_a_key_typed_before_esc_answers_the_next_prompt(self):
        self.big_file("BIG.TXT", 48 << 20)
        self.start_to_menu(env=preload("slow_read"))
        self.tmux.record_output(self.path("pane.log"))
        self.start_job("e", "BIG.TXT", "NEW.ENC")
        self.blocks_while_running(2)
        self.tmux.keys("x", "Escape")
        # The x closes "Press any key" at once: the menu comes back with no other key.
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing Files" not in s, what="the menu")
        # tmux copies the pane's output into the log on its own time: wait for it.
        deadline = time.monotonic() + 10
        while True:
            with open(self.path("pane.log"), "rb") as f:
                logged = f.read()
            if b"Cancelled with Esc." in logged or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertIn(b"Cancelled with Esc.", logged)
        self.assertFalse(os.path.exists(self.path("NEW.ENC")))
        self.assertEqual(self.temporaries(), [])
        self.quit()

    def test_filestat_reading_line_moves_and_esc_stops_it(self):
        with open(self.path("slow.bin"), "wb") as f:
            f.truncate(64 << 20)  # 256 reads of 256 KiB, 40 ms each
        self.start_to_menu(env=preload("slow_read"))
        self.tmux.keys("f", "t")
        self.tmux.wait_for("Name of file to modify?")
        self.tmux.keys("End", *(["BSpace"] * 20))
        self.tmux.type("slow.bin")
        self.tmux.keys("Enter")
        reading = re.compile(r"Reading the file \.\.\. +([0-9]+)%")
        shares = set()
        deadline = time.time() + 30
        while len(shares) < 3 and time.time() < deadline:
            found = reading.search(self.tmux.screen())
            if found:
                shares.add(int(found.group(1)))
            time.sleep(0.1)
        self.assertGreaterEqual(len(shares), 3, "shares seen: %r" % shares)
        self.tmux.keys("Escape")
        screen = self.wait_for_all("Cancelled with Esc.", PRESS_ANY_KEY)
        self.assertNotIn("Calculating", screen)
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Reading the file" not in s, what="the menu")
        self.assertEqual(os.path.getsize(self.path("slow.bin")), 64 << 20)
        self.quit()

    def failed_write(self, shims, menu_key):
        self.write_file("PLAIN.TXT", sample(100000))
        self.start_to_menu(env=preload(*shims, "fail_write_range", CLKBX_FAIL_NAME=".tmp", CLKBX_FAIL_FROM=0,
                                       CLKBX_FAIL_TO=1 << 40))
        self.start_job(menu_key, "PLAIN.TXT", "OUT.BIN")
        return self.wait_for_all("Couldn't Write File", "Press any key")

    def test_the_temporary_of_a_failed_write_is_gone_before_the_box_waits(self):
        screen = self.failed_write(["no_unnamed_files"], "e")
        self.assertNotIn("temporary", screen)
        self.assertEqual(self.temporaries(), [])
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.assertFalse(os.path.exists(self.path("OUT.BIN")))
        self.quit()

    def test_a_temporary_that_cannot_be_removed_is_named_in_the_box(self):
        screen = self.failed_write(["keep_temporaries"], "d")
        (left,) = self.temporaries()
        self.assertIn("A temporary file could not be removed (Permission denied):", screen)
        self.assertIn(os.path.basename(left), screen)
        self.assertIn("It holds part of the output (plaintext).", screen)
        self.tmux.keys("Enter")
        self.tmux.wait_for(MENU_TITLES)
        self.assertFalse(os.path.exists(self.path("OUT.BIN")))
        self.quit()


if __name__ == "__main__":
    main()
