/*
 * Runs the whole program headlessly, once or several times per test, with key presses, DOS version
 * and free memory scripted through `backend`. Each test checks what `run_program` returned, what
 * it wrote to the two streams, and the state it left behind: screen cells, the cursor, the
 * critical-error vector and the file-text globals. Keys for every run are queued before the first
 * run starts. An `on_keys_exhausted` callback looks at the screen while the program waits. It then
 * queues the keys that end the title screen and quit, and removes itself, so it fires only once.
 */
#include "app/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/critical_error.h"
#include "config/config_file.h"
#include "config/config_store.h"
#include "platform/pc/fixed_text.h"
#include "screen/video.h"
#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/options_texts.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

using testsupport::row_text;

class ProgramTest : public testsupport::HeadlessTest {
 protected:
  // Puts the program name in front as argv[0], so callers list only the real arguments; the return
  // value is the program's exit code.
  int run(std::vector<const char*> args) {
    args.insert(args.begin(), "clkbx");
    return run_program(static_cast<int>(args.size()), args.data(), out, err);
  }
  // Ends the title screen, then quits from the menu bar: Q opens Quit, E is Exit-DOS.
  void push_title_and_quit() { backend.push_keys({' ', 'q', 'e'}); }
  // Both streams collect output over every run in a test, so a test that runs more than once
  // resets them with str("") before a later run it checks.
  std::ostringstream out;
  std::ostringstream err;
};

using InDirectory = testsupport::CurrentDirectory;

// A DOS version below 3.0 is refused before anything reaches the screen, so no frame is presented.
TEST_F(ProgramTest, OldDosIsRefusedWithoutTouchingTheScreen) {
  backend.set_dos_version(2, 11);
  run({});
  EXPECT_EQ(out.str(), "\n\aCloakbox Lite requires DOS 3.0 or later for correct operation!\n\nStoping exection!\n");
  EXPECT_EQ(backend.presents(), 0);
}

// The two runs bracket the memory limit: 1924 free paragraphs are refused with the full message,
// and 1988 run normally to the menu and quit with code 0.
TEST_F(ProgramTest, TooLittleMemoryIsRefusedAtThirtyButNotThirtyOne) {
  backend.set_free_paragraphs(1924);  // 30.0K in 64.125-paragraph units
  run({});
  EXPECT_EQ(out.str(),
            "\n\aCloakbox Lite requires about 256K of free system memory for correct operation."
            "\nA 384K system with just DOS loaded is recommended.  You require another"
            "\n34K of free RAM to run Cloakbox Lite.  This estimate may be off if your RAM"
            "\nis fragmented.  Try rebooting your computer and running CLKBX again."
            "\n\nStoping execution!\n");
  EXPECT_EQ(backend.presents(), 0);

  out.str("");
  backend.set_free_paragraphs(1988);  // 31.0K
  push_title_and_quit();
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(out.str(), "");
}

// Two title-and-quit sequences are queued up front, one for each run.
TEST_F(ProgramTest, ConfigurationArgument) {
  push_title_and_quit();
  push_title_and_quit();
  run({"MY.CNF"});
  EXPECT_STREQ(config_file_name, "MY.CNF");
  // Resets the name so the second run shows on its own that two arguments leave the default in
  // place.
  copy_text(config_file_name, "CLKBX.CNF");
  run({"A.CNF", "B.CNF"});
  EXPECT_STREQ(config_file_name, "CLKBX.CNF");
}

// A 100-character argument is refused with exit code 1 before any output, and the name keeps its
// default. A 99-character one fits the buffer exactly and is taken whole.
TEST_F(ProgramTest, ArgumentLongerThanTheBufferIsRefused) {
  std::string long_name(100, 'A');
  EXPECT_EQ(run({long_name.c_str()}), 1);
  EXPECT_NE(err.str().find("longer than 99 characters"), std::string::npos);
  EXPECT_EQ(out.str(), "") << "the program's own refusal goes to the error stream";
  EXPECT_STREQ(config_file_name, "CLKBX.CNF");
  EXPECT_EQ(backend.presents(), 0);

  std::string fits(99, 'B');
  push_title_and_quit();
  EXPECT_EQ(run({fits.c_str()}), 0);
  EXPECT_EQ(std::string(config_file_name), fits);
}

// The cell at row 5, column 3 and the cursor at 7,9 are set before the run. The checks below show
// that shutdown restores them.
TEST_F(ProgramTest, TitleScreenShowsItsTextsAndShutdownRestoresTheScreen) {
  // Something on screen before the start, and the cursor somewhere.
  pc::poke_cell(pc::kColorSegment, (5 * 80 + 3) * 2, 0x0741);
  pc::bios_set_cursor_pos(7, 9, 0);
  backend.record_frames(true);
  std::string at_title_row17, at_title_row23, at_title_row1;
  // Runs when the title screen waits for a key, so the three rows are read while the title is
  // still shown.
  backend.on_keys_exhausted([&] {
    at_title_row1 = row_text(1);
    at_title_row17 = row_text(17);
    at_title_row23 = row_text(23);
    push_title_and_quit();
    backend.on_keys_exhausted(nullptr);
    return true;
  });
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(at_title_row17.substr(1, 74), "     Easy to use custom encryption, decryption, and cryptanalysis program.");
  EXPECT_EQ(at_title_row23.substr(1, 74), "   Press function key F1 for help at any time.  Press any key to continue.");
  EXPECT_NE(at_title_row1.find('\xDB'), std::string::npos) << "the logo starts on the first line";
  // The box travels (41 steps), climbs (13) and the title explodes (14 steps).
  EXPECT_GE(backend.frames().size(), 41u + 13u + 14u);

  EXPECT_EQ(testsupport::cell_at(5, 3), 0x0741);
  EXPECT_EQ(testsupport::cell_at(0, 0), 0x0720);
  auto cursor = pc::bios_read_cursor(0);
  EXPECT_EQ(cursor.row, 7);
  EXPECT_EQ(cursor.column, 9);
  EXPECT_EQ(cursor.start & 0x20, 0) << "cursor visible at the end";
}

// The callback samples the critical vector and the title's colours mid-run. The checks after the
// run compare them with the colour fields of live_config.
TEST_F(ProgramTest, BackdropAndTitleColoursAndTheCriticalHandlerOfTheRun) {
  using testsupport::attr_at;
  using testsupport::cell_at;
  backend.record_frames(true);
  pc::CriticalErrorHandler handler_during_run = nullptr;
  uint16_t corner = 0;
  uint8_t tagline = 0, prompt = 0, logo = 0;
  backend.on_keys_exhausted([&] {
    handler_during_run = pc::dos_get_critical_vector();
    corner = cell_at(0, 0);
    logo = attr_at(1, static_cast<int>(row_text(1).find('\xDB')));
    tagline = attr_at(17, 6);
    prompt = attr_at(23, 4);
    push_title_and_quit();
    backend.on_keys_exhausted(nullptr);
    return true;
  });
  ASSERT_EQ(run({}), 0);

  const ConfigRecord& c = live_config;
  EXPECT_EQ(handler_during_run, &critical_error_handler);
  // Called directly with an error word and a code, the installed handler returns 0.
  EXPECT_EQ(critical_error_handler(0x8000, 2), 0) << "every critical error is answered Ignore";
  EXPECT_EQ(pc::dos_get_critical_vector(), &pc::dos_default_critical_handler) << "given back at shutdown";

  // The first frame: the box at the bottom left over the backdrop.
  ASSERT_FALSE(backend.frames().empty());
  // In the first recorded frame, the backdrop fills the middle and the top-left corner. The moving
  // box's frame corner sits at row 22 and its interior at row 23.
  const auto& first = backend.frames().front().cells;
  EXPECT_EQ(first[10 * 80 + 40], make_cell(make_attribute(c.main_bg, c.main_text), ' '));
  EXPECT_EQ(first[0], make_cell(make_attribute(c.main_bg, c.border_text), ' '));
  EXPECT_EQ(first[22 * 80 + 0], make_cell(make_attribute(c.alternate_bg, c.border_text), 201));
  EXPECT_EQ(first[23 * 80 + 1], make_cell(make_attribute(c.alternate_bg, c.main_text), ' '));

  EXPECT_EQ(corner, make_cell(make_attribute(c.alternate_bg, c.border_text), 201));
  EXPECT_EQ(logo, make_attribute(c.alternate_bg, c.main_text));
  EXPECT_EQ(tagline, make_attribute(c.alternate_bg, c.secondary_text));
  EXPECT_EQ(prompt, make_attribute(c.alternate_bg, c.main_text));
}

// Both runs' keys are queued first. The first run starts in "/", so every derived path is rooted
// at C:\. The second starts in a WORK subdirectory, and the encrypt destination ends in that
// directory's name.
TEST_F(ProgramTest, RunTextsFollowTheCurrentDirectoryAndDefaults) {
  push_title_and_quit();
  push_title_and_quit();
  {
    InDirectory root("/");
    run({});
  }
  EXPECT_STREQ(encrypt_dest, "C:\\Encrypt.ENC");
  EXPECT_STREQ(decrypt_dest, "C:\\Decrypt.TXT");
  EXPECT_STREQ(work_dir, "C:\\");
  EXPECT_STREQ(method_text, "5");
  EXPECT_STREQ(key_text, "");
  EXPECT_STREQ(chosen_file, "FileName.ENC");

  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.path() / "WORK");
  {
    InDirectory work((dir.path() / "WORK").c_str());
    run({});
  }
  std::string dest = encrypt_dest;
  EXPECT_EQ(dest.substr(0, 2), "C:");
  EXPECT_EQ(dest.substr(dest.size() - 17), "\\WORK\\Encrypt.ENC");
}

// `clkbx notes.txt`, a natural first try to encrypt a file, names the
// configuration file: the run says at its end that it is none, and how a
// file is encrypted. A valid configuration or a free name says nothing.
TEST_F(ProgramTest, AnArgumentThatIsNoConfigurationIsNamedAtTheEnd) {
  testsupport::TempDir dir;
  dir.write("notes.txt", "my notes\n");
  // A file of 484 zero bytes is accepted as a configuration here; the plain text file is not.
  dir.write("GOOD.CNF", std::string(484, '\0'));
  InDirectory here(dir.path());
  const struct {
    const char* argument;
    std::string said;
  } cases[] = {
      {"notes.txt",
       "clkbx: 'notes.txt' is not a configuration file; the defaults were used.\n"
       "clkbx: to encrypt a file: clkbx -e 'notes.txt' DEST (see clkbx --help)\n"},
      {"GOOD.CNF", ""},
      {"NEW.CNF", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    // Cleared for each case, so each expectation covers only that case's run.
    err.str("");
    push_title_and_quit();
    EXPECT_EQ(run({c.argument}), 0);
    EXPECT_EQ(err.str(), c.said);
  }
  // Naming the text file as the configuration leaves its contents untouched.
  EXPECT_EQ(dir.read("notes.txt"), "my notes\n");
}

// The stored keys loaded at start do not outlive the run.
TEST_F(ProgramTest, StoredKeysAreClearedWhenTheRunEnds) {
  testsupport::TempDir dir;
  config_defaults();
  ConfigRecord saved = live_config;
  copy_text(saved.keys[0], "first stored key");
  copy_text(saved.keys[9], "last stored key");
  ASSERT_TRUE(config_store((dir.path() / "KEYS.CNF").c_str(), saved));
  InDirectory here(dir.path());
  push_title_and_quit();
  ASSERT_EQ(run({"KEYS.CNF"}), 0);
  // A value-initialised record is the pattern both key tables must match after the run, in the
  // live and the work copy alike.
  const ConfigRecord cleared{};
  EXPECT_EQ(std::memcmp(live_config.keys, cleared.keys, sizeof cleared.keys), 0);
  EXPECT_EQ(std::memcmp(work_config.keys, cleared.keys, sizeof cleared.keys), 0);
  EXPECT_STREQ(key_text, "");
}

}  // namespace
