"""Encrypt and Decrypt by name in a real terminal: the file prompt, the
options form, the processing trace, the overwrite question and the error
boxes, with the files checked byte for byte."""

from tmux_driver import E2ETestCase, MENU_TITLES, PRESS_ANY_KEY, config_image, main, prose, sample, xor_blocks


class FileCommands(E2ETestCase):
    def replace_field(self, text):
        """Empties the field being edited and types the text."""
        self.tmux.keys("C-Home")
        self.tmux.type(text)

    def choose_by_name(self, menu_key, name, form_title):
        # The menu comes back with the last pull-down open; Home closes it.
        self.tmux.keys("Home", menu_key, "t")
        self.tmux.wait_for("Name of file to modify?")
        self.replace_field(name)
        self.tmux.keys("Enter")
        return self.wait_for_all(form_title, "Destination: ")

    def finish_form(self, destination):
        """On the Destination field: the new name, then Enter to process."""
        self.replace_field(destination)
        self.tmux.keys("Enter")

    def end_trace(self, *texts):
        screen = self.wait_for_all("Processing Files", PRESS_ANY_KEY, *texts)
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing Files" not in s, what="the menu again")
        return screen

    def test_encrypt_then_decrypt_by_name_gives_the_file_back(self):
        plain = sample(40000)
        self.write_file("PLAIN.TXT", plain)
        self.write_file("CLKBX.CNF", config_image(method=5))
        self.start_to_menu()

        screen = self.choose_by_name("e", "plain.txt", "Encrypt File")
        self.assertIn("Method (1-5)? 5   Key: Keyless", screen)
        self.tmux.keys("Down")  # Destination -> Method
        self.tmux.type("1")
        self.tmux.keys("Enter")  # -> Key
        self.replace_field("secret")
        self.tmux.keys("Enter")  # -> Destination
        self.finish_form("coded.enc")
        screen = self.end_trace("*** Block 3 ***", "- size of block read = 7232", "- using key --> ******")
        self.assertNotIn("secret", screen)
        # The new file is named as typed; the screen shows the name upper-cased.
        self.assertEqual(self.read_file("coded.enc"), xor_blocks(plain, b"secret"))

        screen = self.choose_by_name("d", "CODED.ENC", "Decrypt File")
        self.assertIn("Method (1-5)? 1   Key: secret", screen)  # the last ones proposed again
        self.finish_form("BACK.TXT")
        self.end_trace("*** Block 3 ***")
        self.assertEqual(self.read_file("BACK.TXT"), plain)
        self.quit()

    def test_a_decrypt_that_does_not_look_decrypted_says_so_before_press_any_key(self):
        plain = prose(20000)
        self.write_file("CODED.ENC", xor_blocks(plain, b"secret"))  # method 1
        self.write_file("CLKBX.CNF", config_image(method=3))
        self.start_to_menu()
        note = "Wrong key or method? The output does not look decrypted."
        for method, destination, noted in [("3", "WRONG.TXT", True), ("1", "BACK.TXT", False)]:
            with self.subTest(method=method):
                self.choose_by_name("d", "CODED.ENC", "Decrypt File")
                self.tmux.keys("Down")  # Destination -> Method
                self.tmux.type(method)
                self.tmux.keys("Enter")  # -> Key
                self.replace_field("secret")
                self.tmux.keys("Enter")  # -> Destination
                self.finish_form(destination)
                screen = self.end_trace("*** Block 2 ***", "- size of block read = 3616")
                lines = screen.splitlines()
                at = next(i for i, line in enumerate(lines) if PRESS_ANY_KEY in line)
                if noted:
                    # In place of the blank line before the closing one: the window keeps its lines.
                    self.assertIn(note, lines[at - 1])
                else:
                    self.assertNotIn("Wrong key", screen)
                self.assertEqual(len(self.read_file(destination)), len(plain))
        self.assertEqual(self.read_file("BACK.TXT"), plain)
        self.quit()

    def test_overwrite_question_yes_no_and_esc(self):
        plain = sample(100)
        self.write_file("PLAIN.TXT", plain)
        self.write_file("OUT.ENC", b"old")
        self.start_to_menu()

        self.choose_by_name("e", "PLAIN.TXT", "Encrypt File")
        self.finish_form("OUT.ENC")
        self.wait_for_all("Output file exists!", "OK to erase", "OUT.ENC (Y/N)?")
        self.tmux.keys("y")
        self.end_trace("*** Block 1 ***")
        self.assertEqual(len(self.read_file("OUT.ENC")), 100)

        self.choose_by_name("e", "PLAIN.TXT", "Encrypt File")
        self.tmux.keys("Enter")  # OUT.ENC again
        self.tmux.wait_for("OK to erase")
        self.tmux.keys("n")
        self.tmux.wait_for("New name of output file?")
        self.replace_field("new.enc")
        self.tmux.keys("Enter")
        self.end_trace("NEW.ENC")
        self.assertEqual(len(self.read_file("new.enc")), 100)

        self.write_file("new.enc", b"kept")
        self.choose_by_name("e", "PLAIN.TXT", "Encrypt File")
        self.tmux.keys("Enter")  # NEW.ENC is proposed from now on
        self.tmux.wait_for("NEW.ENC (Y/N)?")
        self.tmux.keys("Escape")
        self.wait_for_all("Unable to create", PRESS_ANY_KEY)
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Processing Files" not in s, what="the menu again")
        self.assertEqual(self.read_file("new.enc"), b"kept")
        self.quit()

    def test_missing_file_and_identical_names_get_their_boxes(self):
        self.write_file("PLAIN.TXT", b"data")
        self.start_to_menu()
        self.tmux.keys("e", "t")
        self.tmux.wait_for("Name of file to modify?")
        self.replace_field("NOSUCH.TXT")
        self.tmux.keys("Enter")
        self.wait_for_all("Error With File Name", "Couldn't find: NOSUCH.TXT")
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Error With File Name" not in s, what="the menu again")

        self.choose_by_name("e", "PLAIN.TXT", "Encrypt File")
        self.finish_form("plain.txt")
        self.wait_for_all("Identical File Names", "File Name: PLAIN.TXT")
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda s: MENU_TITLES in s and "Identical" not in s, what="the menu again")
        self.assertEqual(self.read_file("PLAIN.TXT"), b"data")
        self.quit()

    def test_ctrl_k_takes_a_stored_key_from_the_configuration(self):
        plain = sample(20000)
        self.write_file("PLAIN.TXT", plain)
        self.write_file("CLKBX.CNF", config_image(method=1, keys=[b"Alpha", b"Bravo"]))
        self.start_to_menu()
        screen = self.choose_by_name("e", "PLAIN.TXT", "Encrypt File")
        self.assertIn("B    Bravo", screen)
        self.tmux.keys("Up")  # Destination -> Key
        self.tmux.keys("C-k")
        self.wait_for_all("Select Key", "Use which key (A-J)?")
        self.tmux.keys("b", "Enter")
        self.tmux.wait_for(lambda s: "Key: Bravo" in s and "Select Key" not in s, what="the stored key copied")
        self.tmux.keys("Enter")  # -> Destination
        self.finish_form("OUT.ENC")
        self.end_trace("*** Block 2 ***", "- using key --> *****")
        self.assertEqual(self.read_file("OUT.ENC"), xor_blocks(plain, b"Bravo"))
        self.quit()


if __name__ == "__main__":
    main()
