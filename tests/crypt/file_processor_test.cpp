// The processor on the screen: the trace of every block, the overwrite
// question, the refusal of a destination that is the source, and each way
// processing can fail, which leaves the destination as it was.
#include "crypt/file_processor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crypt_screen.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/fixed_text.h"
#include "platform/pc/pc.h"
#include "screen/scoped_window.h"
#include "screen/window.h"
#include "state/options_texts.h"
#include "support/headless.h"
#include "support/screen_snapshot.h"

namespace {

using cryptest::Keys;
using cryptest::text_keys;

// Key codes as the backend takes them: 27 is Esc and 13 is Enter.
constexpr uint16_t kEsc = 27;
constexpr uint16_t kEnter = 13;

// Each test fills the two path texts, calls process_file and then reads the scratch directory and
// the screens recorded in waits, one screen for each time the program ran out of keys.
class ProcessorTest : public cryptest::CryptScreenTest {
 protected:
  // Processes with the texts as the options form leaves them.
  void process(const std::string& from, const std::string& to, int16_t method = 1, const char* key = "Keyless") {
    // The texts are kept in the fixture's fields and not in temporaries because process_file can
    // change the destination (a new name given at the overwrite question), and tests read both
    // fields back after it returns.
    copy_text(source, from.c_str());
    copy_text(destination, to.c_str());
    // The default method 1 and key "Keyless" are the ones the expected_output checks assume
    // whenever a test leaves them out.
    process_file(source, destination, key, static_cast<uint8_t>(method));
  }
  // Writes sample bytes as PLAIN.TXT and returns them, so a test can build the expected output or
  // check that the source was left untouched.
  std::vector<uint8_t> plain(std::size_t size) {
    std::vector<uint8_t> bytes = cryptest::sample_bytes(size);
    dir.write("PLAIN.TXT", bytes);
    return bytes;
  }

  PathText source{};
  PathText destination{};
};

TEST_F(ProcessorTest, TracesEveryBlockWithTheKeyMaskedAndWaitsForAKey) {
  // 40 × 16384 + 7 = 655367 bytes: forty full blocks and then a 7-byte 41st, so the last trace
  // reads "Block 41" and "size of block read = 7".
  const std::vector<uint8_t> bytes = plain(40 * 16384 + 7);
  // The single step 'x' answers "Press any key to continue." Its wait, and the screen recorded
  // then, comes before the key is given.
  script({{'x'}});
  // The count starts here so that only the updates made by this processing are measured.
  const int presents_before = backend.presents();
  process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"), 1, "Secret7");
  ASSERT_EQ(waits.size(), 1u);
  const cryptest::Waited& end = waits[0];
  EXPECT_TRUE(end.shows("Processing Files")) << end.screen;
  EXPECT_TRUE(end.shows("*** Block 41 ***")) << end.screen;
  EXPECT_TRUE(end.shows("Source: " + dir.dos("PLAIN.TXT"))) << end.screen;
  EXPECT_TRUE(end.shows("Destination: " + dir.dos("OUT.ENC"))) << end.screen;
  EXPECT_TRUE(end.shows("- size of block read = 7")) << end.screen;
  // The key is masked with one asterisk per character: "Secret7" has seven, so seven asterisks
  // followed by the padding.
  EXPECT_TRUE(end.shows("- using key --> *******  ")) << end.screen;
  EXPECT_FALSE(end.shows("Secret7")) << end.screen;
  EXPECT_TRUE(end.shows("- writing 7 bytes to destination file")) << end.screen;
  EXPECT_TRUE(end.shows("Press any key to continue.")) << end.screen;
  EXPECT_EQ(end.help, 150);
  // The screen goes out a few times a second and when the program waits,
  // not once per block.
  EXPECT_LT(backend.presents() - presents_before, 20);
  EXPECT_TRUE(dir.read("OUT.ENC") == cryptest::expected_output(bytes, "Secret7", 1, 'E'));
  // Once process_file returns, its help location has been taken off and its window removed from
  // the screen.
  EXPECT_EQ(help_location.count, 0);
  EXPECT_FALSE(testsupport::screen_dump().find("Processing Files") != std::string::npos);
}

TEST_F(ProcessorTest, EscStopsTheWorkWithNothingWrittenAndSaysSo) {
  const std::vector<uint8_t> bytes = plain(40 * 16384);
  dir.write("OLD.ENC", {1, 2, 3});
  // A new destination, and one the user agreed to replace.
  struct Case {
    const char* to;
    std::vector<Keys> steps;
  };
  // For NEW.ENC no question is asked, so the only step is the final prompt. For OLD.ENC, 'y'
  // answers the question and the Esc in the same step stops the work, then 'x' dismisses the
  // report.
  const Case cases[] = {{"NEW.ENC", {{'x'}}}, {"OLD.ENC", {{'y', kEsc}, {'x'}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // With no question to answer for a new file, the Esc has to be queued before processing begins
    // so that it is read during the first block.
    if (c.steps.size() == 1) backend.push_key(kEsc);  // typed as the work starts
    script(c.steps);
    process(dir.dos("PLAIN.TXT"), dir.dos(c.to));
    // One wait per prompt: the report alone for the new file, the question and then the report for
    // the old one.
    ASSERT_EQ(waits.size(), c.steps.size());
    const cryptest::Waited& end = waits.back();
    EXPECT_TRUE(end.shows("*** Block 1 ***")) << end.screen;
    EXPECT_TRUE(end.shows(" Cancelled with Esc.  No output file was written.")) << end.screen;
    EXPECT_TRUE(end.shows("Press any key to continue.")) << end.screen;
    EXPECT_EQ(end.help, 150);
    EXPECT_TRUE(all_steps_used());
  }
  EXPECT_FALSE(dir.exists("NEW.ENC"));
  EXPECT_TRUE(dir.read("OLD.ENC") == std::vector<uint8_t>({1, 2, 3}));
  EXPECT_TRUE(dir.read("PLAIN.TXT") == bytes);
  // Only PLAIN.TXT and OLD.ENC may remain, so the count is two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.host()), {}), 2) << "no temporary left";
}

TEST_F(ProcessorTest, KeyTypedBeforeEscAnswersTheNextPrompt) {
  plain(40 * 16384);
  // No wait happens in this test, so the exhausted-keys callback never captures a screen; recorded
  // frames are searched for the report instead.
  backend.record_frames(true);
  // Both keys are queued before processing starts. The test expects both to be consumed, the
  // cancellation to be shown, and no wait for more keys.
  backend.push_keys({'q', kEsc});
  script({});  // no wait at all: the q answers "Press any key"
  process(dir.dos("PLAIN.TXT"), dir.dos("NEW.ENC"));
  EXPECT_TRUE(waits.empty());
  EXPECT_EQ(backend.keys_left(), 0u);
  bool told = false;
  // Every frame is checked, row by row, because the report may appear in only some of them.
  for (const pc::VideoFrame& frame : backend.frames()) {
    const testsupport::Shot shot{frame};
    for (int row = 0; row < pc::kScreenRows; ++row)
      told = told || shot.text(row).find("Cancelled with Esc.") != std::string::npos;
  }
  EXPECT_TRUE(told);
  EXPECT_FALSE(dir.exists("NEW.ENC"));
}

TEST_F(ProcessorTest, BlockNumbersGoOnPast16Bits) {
  // Block 32768 starts at 512 MiB, block 262145 at 4 GiB; a 16-bit count
  // would show them negative.
  ScopedWindow window;
  // A window is opened directly so that show_block_trace can be called on its own, without
  // processing a file.
  ASSERT_TRUE(window.create(WINDOW_PLAIN, 7, 10, 17, 70, 0x1E, FRAME_DOUBLE, 0x1B));
  win_open(window.get());
  // 5,000,000,000 is beyond 32 bits as well, so the shown count has to be carried in a 64-bit
  // value all the way through.
  for (const uint64_t number : {uint64_t{32768}, uint64_t{262145}, uint64_t{5'000'000'000}}) {
    // The key "Key" has three characters, so the line checked below shows three asterisks.
    show_block_trace({number, 16384}, "A.TXT", "B.ENC", "Key");
    const std::string shown = testsupport::screen_dump();
    EXPECT_NE(shown.find(" *** Block " + std::to_string(number) + " ***"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" - using key --> ***  "), std::string::npos) << shown;
  }
}

TEST_F(ProcessorTest, EmptySourceGivesOneEmptyBlockAndAnEmptyFile) {
  // Even a zero-length source goes through one read and one write, so an empty output file is
  // created.
  plain(0);
  script({{'x'}});
  process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"));
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_TRUE(waits[0].shows("*** Block 1 ***")) << waits[0].screen;
  EXPECT_TRUE(waits[0].shows("- size of block read = 0")) << waits[0].screen;
  EXPECT_TRUE(waits[0].shows("- writing 0 bytes to destination file")) << waits[0].screen;
  EXPECT_TRUE(dir.exists("OUT.ENC"));
  EXPECT_TRUE(dir.read("OUT.ENC").empty());
}

TEST_F(ProcessorTest, DestinationThatIsTheSourceIsRefusedByTextOrByIdentity) {
  const std::vector<uint8_t> bytes = plain(100);
  // A hard link has a different name but the same file identity, so only an identity comparison
  // can refuse it.
  std::filesystem::create_hard_link(dir.host("PLAIN.TXT"), dir.host("HARD.TXT"));
  // The link is made lower-case on the host while the case below names it SOFT.TXT, and the
  // refusal is expected to hold anyway.
  std::filesystem::create_symlink(dir.host("PLAIN.TXT"), dir.host("soft.txt"));
  const std::filesystem::path cwd = std::filesystem::current_path();
  // The working directory moves into the scratch folder so that the relative name "PLAIN.TXT"
  // reaches the source; it is restored after the loop.
  std::filesystem::current_path(dir.host());
  struct Case {
    std::string from, to;
  };
  const Case cases[] = {
      {dir.dos("plain.txt"), " " + dir.dos("PLAIN.TXT") + " "},  // text, once upper-cased and trimmed
      {dir.dos("PLAIN.TXT"), "PLAIN.TXT"},                       // a relative name
      {dir.dos("PLAIN.TXT"), dir.dos("HARD.TXT")},               // a hard link
      {dir.dos("PLAIN.TXT"), dir.dos("SOFT.TXT")},               // a symbolic link
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // Enter dismisses the "Identical File Names" message, which is the only wait for each case.
    script({{kEnter}});
    const int beeps_before = beeps();
    process(c.from, c.to);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_TRUE(waits[0].shows("Identical File Names")) << waits[0].screen;
    // The message names the upper-cased full source path every time, including the first case,
    // whose source text is lower-case.
    EXPECT_TRUE(waits[0].shows("File Name: " + dir.dos("PLAIN.TXT"))) << waits[0].screen;
    EXPECT_TRUE(waits[0].shows("Both the input and output files can't have the same name!"));
    EXPECT_FALSE(waits[0].shows("Processing Files"));
    EXPECT_EQ(waits[0].help, 320);
    // Exactly one beep comes with each refusal.
    EXPECT_EQ(beeps() - beeps_before, 1);
  }
  std::filesystem::current_path(cwd);
  EXPECT_STREQ(source, dir.dos("PLAIN.TXT").c_str());
  // After all four refusals the source still holds its original bytes.
  EXPECT_TRUE(dir.read("PLAIN.TXT") == bytes);
}

TEST_F(ProcessorTest, OverwriteQuestionYesErasesTheOldFile) {
  const std::vector<uint8_t> bytes = plain(20000);
  dir.write("OUT.ENC", {1, 2, 3});
  // 'y' answers the overwrite question and 'x' the final prompt.
  script({{'y'}, {'x'}});
  process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"), 2);
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_TRUE(waits[0].shows("Output file exists!")) << waits[0].screen;
  EXPECT_TRUE(waits[0].shows("OK to erase " + dir.dos("OUT.ENC") + " (Y/N)?")) << waits[0].screen;
  // The question has help location 110, the trace prompt 150 and the refusal 320.
  EXPECT_EQ(waits[0].help, 110);
  // 20000 bytes is one full block of 16384 plus 3616, so the trace ends at block 2.
  EXPECT_TRUE(waits[1].shows("*** Block 2 ***")) << waits[1].screen;
  EXPECT_TRUE(dir.read("OUT.ENC") == cryptest::expected_output(bytes, "Keyless", 2, 'E'));
}

// A click on the Y of "(Y/N)?" answers as the key does, also where the
// question wraps between the bracket and the Y; clicks elsewhere, on the
// bracket and the slash, are passed over without a beep.
TEST_F(ProcessorTest, ClickOnTheYOfTheOverwriteQuestionReplacesTheFile) {
  const std::vector<uint8_t> bytes = plain(300);
  // The question's window has its interior at screen row 10, column 1, 78
  // wide; "\n  OK to erase " puts the name at index 78 + 14.
  for (const std::size_t name_length : {std::size_t{0}, std::size_t{62}}) {
    const std::string name =
        name_length == 0 ? dir.dos("OUT.ENC") : dir.dos(std::string(name_length - dir.dos().size() - 1, 'W'));
    ASSERT_TRUE(name_length == 0 || name.size() == name_length);
    // The host file is written under the part of the name that follows the folder and its
    // backslash.
    dir.write(name.substr(dir.dos().size() + 1), {1, 2, 3});
    // Maps an index in the question's text to its screen cell, for an interior 78 columns wide
    // that starts at row 10, column 1.
    const auto cell_of = [&](std::size_t index) { return std::pair{10 + int(index / 78), 1 + int(index % 78)}; };
    const std::size_t bracket = 78 + 14 + name.size() + 1;
    if (name_length != 0) {
      ASSERT_EQ(cell_of(bracket).second, 78) << "the bracket ends a row";
    }
    // The clicks are given in this order: bracket, slash, then Y. The first two must be passed
    // over, and only the third answers the question.
    std::vector<std::pair<int, int>> clicks = {cell_of(bracket), cell_of(bracket + 2), cell_of(bracket + 1)};
    std::string question;
    // This callback replaces the script's. It keeps the first screen (the question), gives one
    // click per wait until none are left, then 'x' for the trace, and ends the test after more
    // than eight key waits.
    backend.on_keys_exhausted([&] {
      if (question.empty()) question = testsupport::screen_dump();
      if (!clicks.empty()) {
        backend.push_mouse({pc::MouseAction::press, pc::MouseButton::left, static_cast<uint8_t>(clicks.front().first),
                            static_cast<uint8_t>(clicks.front().second)});
        clicks.erase(clicks.begin());
        return true;
      }
      if (backend.key_waits() > 8) return false;
      backend.push_key('x');  // past the trace
      return true;
    });
    const int beeps_before = beeps();
    process(dir.dos("PLAIN.TXT"), name);
    EXPECT_NE(question.find("Output file exists!"), std::string::npos) << question;
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(beeps(), beeps_before);
    EXPECT_TRUE(dir.read(name.substr(dir.dos().size() + 1)) == cryptest::expected_output(bytes, "Keyless", 1, 'E'))
        << name;
  }
}

// A new output takes the source's permission bits less the umask, so a
// private plaintext does not become readable by all; a replaced one keeps
// its own.
TEST_F(ProcessorTest, NewOutputTakesTheSourceModeLessTheUmaskAndAReplacedOneKeepsItsOwn) {
  plain(100);
  struct Case {
    mode_t source, mask, expected;
  };
  // The caller's umask is saved and put back at the end, so the tests that follow see it
  // unchanged.
  const mode_t saved_mask = ::umask(022);
  // Worked cases: 0640 less 077 gives 0600, 0644 less 077 gives 0600, and 0644 less 022 stays
  // 0644.
  for (const Case& c : {Case{0600, 022, 0600}, Case{0640, 022, 0640}, Case{0644, 022, 0644}, Case{0600, 077, 0600},
                        Case{0640, 077, 0600}, Case{0644, 077, 0600}}) {
    SCOPED_TRACE(testing::Message() << std::oct << c.source << " umask " << c.mask);
    ::chmod(dir.host("PLAIN.TXT").c_str(), c.source);
    ::umask(c.mask);
    // Removing the output makes each case produce a new file, so no overwrite question comes up
    // and one step is enough.
    std::filesystem::remove(dir.host("OUT.ENC"));
    script({{'x'}});
    process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.host("OUT.ENC").c_str(), &st), 0);
    // The mask 07777 keeps the permission and special bits and drops the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, c.expected);
  }
  // Replaced: the destination's 0600 stays, whatever the source's bits.
  ::umask(022);
  ::chmod(dir.host("PLAIN.TXT").c_str(), 0644);
  ::chmod(dir.host("OUT.ENC").c_str(), 0600);
  // OUT.ENC exists at this point, so the overwrite question comes first and 'y' answers it.
  script({{'y'}, {'x'}});
  process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"));
  struct stat st {};
  ASSERT_EQ(::stat(dir.host("OUT.ENC").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ::umask(saved_mask);
}

TEST_F(ProcessorTest, OverwriteQuestionNoTakesANewName) {
  const std::vector<uint8_t> bytes = plain(300);
  dir.write("OUT.ENC", {1, 2, 3});
  Keys rename{keycode::ctrl_home};  // empties the field
  // Each character of the new name becomes one key, and Enter ends the field.
  const Keys typed = text_keys(dir.dos("new.enc"), {kEnter});
  rename.insert(rename.end(), typed.begin(), typed.end());
  // 'n' turns down the overwrite, the second step types the new name, and 'x' dismisses the final
  // prompt.
  script({{'n'}, rename, {'x'}});
  process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"));
  ASSERT_EQ(waits.size(), 3u);
  EXPECT_TRUE(waits[1].shows("Change the filename or press enter to use the default.  Use F1 for Help!"));
  // The field opens holding the old name, which is why Ctrl+Home is pressed first to empty it.
  EXPECT_TRUE(waits[1].shows("New name of output file? " + dir.dos("OUT.ENC"))) << waits[1].screen;
  EXPECT_STREQ(destination, dir.dos("NEW.ENC").c_str());
  // Turning down the overwrite leaves the old file's bytes as they were.
  EXPECT_TRUE(dir.read("OUT.ENC") == std::vector<uint8_t>({1, 2, 3}));
  // Shown and used upper-cased, made under the name as typed.
  EXPECT_TRUE(dir.read("new.enc") == cryptest::expected_output(bytes, "Keyless", 1, 'E'));
}

TEST_F(ProcessorTest, NewNameThatIsTheSourceIsRefusedAndTheQuestionComesBack) {
  const std::vector<uint8_t> bytes = plain(300);
  dir.write("OUT.ENC", {1, 2, 3});
  Keys rename{keycode::ctrl_home};
  const Keys typed = text_keys(dir.dos("plain.txt"), {kEnter});
  rename.insert(rename.end(), typed.begin(), typed.end());
  // Waits in order: question ('n'), name field (the source's name), "Identical File Names" ('x'),
  // the question again (Esc), then "Unable to create" ('x').
  script({{'n'}, rename, {'x'}, {kEsc}, {'x'}});
  process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"));
  ASSERT_EQ(waits.size(), 5u);
  EXPECT_TRUE(waits[2].shows("Identical File Names")) << waits[2].screen;
  EXPECT_TRUE(waits[3].shows("OK to erase " + dir.dos("OUT.ENC"))) << waits[3].screen;
  EXPECT_TRUE(waits[4].shows("Unable to create " + dir.dos("OUT.ENC"))) << waits[4].screen;
  // Once refused, the typed name is not kept; the destination text goes back to the name that was
  // asked about.
  EXPECT_STREQ(destination, dir.dos("OUT.ENC").c_str());
  EXPECT_TRUE(dir.read("PLAIN.TXT") == bytes);
  EXPECT_TRUE(dir.read("OUT.ENC") == std::vector<uint8_t>({1, 2, 3}));
}

TEST_F(ProcessorTest, EscAtTheQuestionLeavesTheOldFileAndReportsUnableToCreate) {
  plain(300);
  dir.write("OUT.ENC", {1, 2, 3});
  script({{'q'}, {kEsc}, {'x'}});  // Q is neither Y nor N: a beep, and the question again
  const int beeps_before = beeps();
  process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"));
  ASSERT_EQ(waits.size(), 3u);
  EXPECT_TRUE(waits[1].shows("OK to erase")) << waits[1].screen;
  EXPECT_TRUE(waits[2].shows(" Unable to create " + dir.dos("OUT.ENC"))) << waits[2].screen;
  EXPECT_TRUE(waits[2].shows("Press any key to continue.")) << waits[2].screen;
  // Two beeps in all: one for the Q and one more during the Esc and its report.
  EXPECT_EQ(beeps() - beeps_before, 2);
  EXPECT_TRUE(dir.read("OUT.ENC") == std::vector<uint8_t>({1, 2, 3}));
}

TEST_F(ProcessorTest, SourceOrDestinationThatCannotBeOpenedIsReported) {
  plain(300);
  std::filesystem::create_directory(dir.host("SUB"));
  struct Case {
    std::string from, to, report;
  };
  // A missing file, a directory and a device path all fail to open as sources; a folder that does
  // not exist and a directory both fail as destinations.
  const Case cases[] = {
      {dir.dos("GONE.TXT"), dir.dos("OUT.ENC"), "Unable to open " + dir.dos("GONE.TXT")},
      {dir.dos("SUB"), dir.dos("OUT.ENC"), "Unable to open " + dir.dos("SUB")},
      {"C:\\DEV\\NULL", dir.dos("OUT.ENC"), "Unable to open C:\\DEV\\NULL"},
      {dir.dos("PLAIN.TXT"), dir.dos("NODIR\\OUT.ENC"), "Unable to create " + dir.dos("NODIR\\OUT.ENC")},
      {dir.dos("PLAIN.TXT"), dir.dos("SUB"), "Unable to create " + dir.dos("SUB")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    script({{'x'}});
    process(c.from, c.to);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_TRUE(waits[0].shows(c.report)) << waits[0].screen;
    // No case may leave OUT.ENC behind, not even the ones where the source opened.
    EXPECT_FALSE(dir.exists("OUT.ENC"));
  }
  // The directory that was given as a destination is still a directory afterwards.
  EXPECT_TRUE(std::filesystem::is_directory(dir.host("SUB")));
}

TEST_F(ProcessorTest, FailedWriteLeavesNoDestinationAndSaysSo) {
  plain(40000);
  script({{kEnter}});
  {
    // The limit is scoped so that it is lifted before the checks run. A 40000-byte output cannot
    // fit in 20000, so the write fails partway through.
    const cryptest::FileSizeLimit limit(20000);
    process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"), 5);
  }
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_TRUE(waits[0].shows("Couldn't Write File")) << waits[0].screen;
  EXPECT_TRUE(waits[0].shows("File Name: " + dir.dos("OUT.ENC"))) << waits[0].screen;
  EXPECT_TRUE(waits[0].shows("Error!  Could not write the output file.  Please recheck system!"));
  EXPECT_EQ(waits[0].help, 330);
  // The partly written output does not remain under the destination name.
  EXPECT_FALSE(dir.exists("OUT.ENC"));
}

TEST_F(ProcessorTest, YesKeepsTheOldFileUntilTheNewOneIsCompleteAndAFailureLeavesIt) {
  plain(40000);
  dir.write("OUT.ENC", {1, 2, 3});
  // 'y' agrees to replace the file, and Enter dismisses the write error.
  script({{'y'}, {kEnter}});
  {
    const cryptest::FileSizeLimit limit(20000);
    process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"), 5);
  }
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_TRUE(waits[1].shows("Couldn't Write File")) << waits[1].screen;
  // Even after agreeing to replace it, the old file keeps its bytes when the new output fails to
  // complete.
  EXPECT_TRUE(dir.read("OUT.ENC") == std::vector<uint8_t>({1, 2, 3}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.host()), {}), 2) << "no temporary left";
}

TEST_F(ProcessorTest, DestinationThatMayNotBeReplacedIsUnableToCreate) {
  // A read-only file (even to root, as DOS would not erase it), and a link
  // put at the destination while the question is shown: Y agreed to replace
  // the file that was asked about, not the one the link reaches.
  const std::vector<uint8_t> bytes = plain(300);
  // VICTIM is what the swapped-in link points to, and its two bytes must survive.
  dir.write("VICTIM", {9, 9});
  struct Case {
    const char* name;
    bool read_only;
    bool swap_for_link;
  };
  for (const Case& c : {Case{"read-only", true, false}, Case{"link swapped in", false, true}}) {
    SCOPED_TRACE(c.name);
    dir.write("OUT.ENC", {1, 2, 3});
    // owner_read alone makes the file read-only. The link case restores owner_all because the
    // previous case's file was removed and written again.
    std::filesystem::permissions(dir.host("OUT.ENC"),
                                 c.read_only ? std::filesystem::perms::owner_read : std::filesystem::perms::owner_all);
    // A script with no steps clears the previous case's waits; its callback is then replaced by
    // the one below.
    script({});
    backend.on_keys_exhausted([&] {
      waits.push_back({testsupport::screen_dump()});
      if (waits.size() > 2) return false;
      // The swap happens at the question's wait, after the file has been asked about and before
      // the 'y' is given.
      if (waits.size() == 1 && c.swap_for_link) {
        std::filesystem::remove(dir.host("OUT.ENC"));
        std::filesystem::create_symlink(dir.host("VICTIM"), dir.host("OUT.ENC"));
      }
      // 'y' answers the question, and 'x' answers the "Unable to create" report.
      backend.push_key(waits.size() == 1 ? 'y' : 'x');
      return true;
    });
    process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"));
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_TRUE(waits[0].shows("OK to erase")) << waits[0].screen;
    EXPECT_TRUE(waits[1].shows("Unable to create " + dir.dos("OUT.ENC"))) << waits[1].screen;
    EXPECT_TRUE(dir.read("VICTIM") == std::vector<uint8_t>({9, 9}));
    if (c.read_only) {
      EXPECT_TRUE(dir.read("OUT.ENC") == std::vector<uint8_t>({1, 2, 3}));
    }
    std::filesystem::remove(dir.host("OUT.ENC"));
  }
  EXPECT_TRUE(dir.read("PLAIN.TXT") == bytes);
}

TEST_F(ProcessorTest, LinkAtTheDestinationIsWrittenThroughAndKept) {
  const std::vector<uint8_t> bytes = plain(300);
  dir.write("TARGET.BIN", {1, 2, 3});
  // The target gets its own 0640 so the final check can show that its mode is kept and not taken
  // from the source.
  std::filesystem::permissions(dir.host("TARGET.BIN"), std::filesystem::perms(0640));
  // The link target is relative, so it resolves against the link's own folder.
  std::filesystem::create_symlink("TARGET.BIN", dir.host("OUT.ENC"));
  script({{'y'}, {'x'}});
  process(dir.dos("PLAIN.TXT"), dir.dos("OUT.ENC"));
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_TRUE(waits[1].shows("Press any key to continue.")) << waits[1].screen;
  // The link itself stays in place; the output goes through it into TARGET.BIN.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.host("OUT.ENC")));
  EXPECT_TRUE(dir.read("TARGET.BIN") == cryptest::expected_output(bytes, "Keyless", 1, 'E'));
  EXPECT_EQ(std::filesystem::status(dir.host("TARGET.BIN")).permissions(), std::filesystem::perms(0640));
}

TEST_F(ProcessorTest, FailedReadLeavesNoDestinationAndNamesTheSource) {
  const char* memory = "C:\\PROC\\SELF\\MEM";
  // The test needs a file that exists but whose reading fails; where that file is absent, the test
  // is skipped.
  if (!dos::file_exists(memory)) GTEST_SKIP() << "no memory file to read here";
  script({{kEnter}});
  process(memory, dir.dos("OUT.ENC"));
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_TRUE(waits[0].shows("Couldn't Read File")) << waits[0].screen;
  EXPECT_TRUE(waits[0].shows("File Name: C:\\PROC\\SELF\\MEM")) << waits[0].screen;
  EXPECT_FALSE(dir.exists("OUT.ENC"));
}

TEST_F(ProcessorTest, LongNamesWrapInsideTheWindow) {
  // The full DOS name is 99 characters: the folder, a backslash and the L's.
  const std::string file_name(99 - dir.dos().size() - 1, 'L');  // behind the folder and its backslash
  dir.write(file_name, cryptest::sample_bytes(10));
  const std::string long_name = dir.dos(file_name);
  ASSERT_EQ(long_name.size(), 99u);
  // The pattern makes any cell the processor changes outside its window differ from the saved
  // screen.
  uitest::fill_screen_with_pattern();
  const uitest::Screen before = uitest::snapshot();
  uitest::Screen during;
  script({{'x'}});
  // Takes a snapshot at each wait and ends the test after the second key wait.
  backend.on_keys_exhausted([&] {
    during = uitest::snapshot();
    if (backend.key_waits() > 1) return false;
    backend.push_key('x');
    return true;
  });
  process(long_name, dir.dos("OUT.ENC"));
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(dir.read("OUT.ENC").size(), 10u);
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      // The processing window covers rows 7 to 17 and columns 10 to 70; the wrapped name must stay
      // inside it.
      const bool inside = row >= 7 && row <= 17 && column >= 10 && column <= 70;
      const auto at = static_cast<std::size_t>(row * 80 + column);
      if (!inside) {
        EXPECT_EQ(during[at], before[at]) << row << "," << column;
      }
    }
  // After processing, every cell is back as it was before.
  EXPECT_TRUE(uitest::snapshot() == before);
}

}  // namespace
