// The directory and file-name prompts and the two boxes that report a
// missing file or an empty directory.
#include "files/prompts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/fixed_text.h"
#include "state/file_texts.h"
#include "support/headless.h"
#include "support/screen_snapshot.h"
#include "ui/ui_fixture.h"

namespace {

using testsupport::attr_at;
using testsupport::row_text;

// Each test starts from the work_dir and chosen_file set here. watch_help makes every help id
// shown land in uitest::help_seen.
class PromptTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    uitest::watch_help();
    copy_text(work_dir, "C:\\DATA");
    copy_text(chosen_file, "FileName.ENC");
  }
};

// The mode letter picks the title drawn on row 9 from column 2. The letter 'X', which matches none
// of the three titles, leaves the bytes listed in its case there instead.
TEST_F(PromptTest, DirectoryPromptTitlesFollowTheModeAndTheTextIsUpperCased) {
  const struct {
    char mode;
    const char* title;
  } cases[] = {
      {'E', "\x10 Where is the file to encrypt? \x11"},
      {'D', "\x10 Where is the file to decrypt? \x11"},
      {'B', "\x10 Where is the file for statistics? \x11"},
      {'X', "\xCD\xCD\xCD\xCD\xCD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    copy_text(work_dir, "c:\\work");
    std::string title, question;
    // The screen is read at the first wait for a key, and then F1 and Enter are fed. The F1 press
    // records the help ids 95 and then 96.
    when_waiting(
        [&] {
          title = row_text(9, 2, static_cast<int>(std::string(c.title).size()));
          question = row_text(13, 1, 40);
        },
        {keycode::f1, keycode::enter});
    EXPECT_EQ(ask_directory(c.mode), keycode::enter);
    EXPECT_EQ(title, c.title);
    // While the field is edited its free places show as character 22.
    EXPECT_EQ(question, "  Working file directory? c:\\work" + std::string(7, '\x16'));
    // The field is stored upper-cased when Enter closes it.
    EXPECT_STREQ(work_dir, "C:\\WORK");
    EXPECT_EQ(cancel_flag, 0);
    EXPECT_EQ(uitest::help_seen.count, 2);
    EXPECT_EQ(uitest::help_seen.ids[0], 95);
    EXPECT_EQ(uitest::help_seen.ids[1], 96);
  }
}

// The typed x is not kept and the old text is still upper-cased. cancel_flag becomes 1 and every
// cell returns to what it was before.
TEST_F(PromptTest, EscKeepsTheDirectoryUpperCasedAndSetsTheFlag) {
  copy_text(work_dir, "c:\\data");
  const testsupport::Screen before = testsupport::snapshot();
  backend.push_keys({'x', keycode::esc});
  EXPECT_EQ(ask_directory('E'), keycode::esc);
  EXPECT_STREQ(work_dir, "C:\\DATA");
  EXPECT_EQ(cancel_flag, 1);
  EXPECT_EQ(testsupport::snapshot(), before) << "the prompt leaves the screen as it found it";
}

// The space, * and ? are each refused with a beep, which makes 3 beeps, and the rest spell AB.C.
TEST_F(PromptTest, FileNameFieldsRefuseBlanksAndWildcards) {
  copy_text(chosen_file, "");
  backend.push_keys({'a', ' ', '*', '?', 'b', '.', 'c', keycode::enter});
  ask_file_name();
  EXPECT_STREQ(chosen_file, "AB.C");
  EXPECT_EQ(beeps(), 3);
}

// The last name is proposed upper-cased. F1 here shows help id 80.
TEST_F(PromptTest, FileNamePromptProposesTheLastNameTrimmedAndUpperCased) {
  std::string title;
  when_waiting([&] { title = row_text(9, 2, 36); }, {keycode::f1, keycode::enter});
  ask_file_name();
  EXPECT_EQ(title, "\x10 What file would you like to use? \x11");
  EXPECT_STREQ(chosen_file, "FILENAME.ENC");
  EXPECT_EQ(uitest::help_seen.count, 1);
  EXPECT_EQ(uitest::help_seen.ids[0], 80);
}

// Both boxes beep once and name the text they were given after their lead words. They wait for a
// key and return it, and their help id shows on F1.
TEST_F(PromptTest, ErrorBoxesBeepNameTheirTextAndShowTheirHelp) {
  const struct {
    uint16_t (*show)(const char*);
    const char* title;
    const char* lead;
    const char* second;
    uint16_t help;
  } cases[] = {
      {show_no_files, "No Files",
       "Couldn't find any files in: ", "Please double check the directory name and try again if it is in error.", 85},
      {show_bad_file_name, "Error With File Name",
       "Couldn't find: ", "Please double check the file name and try again if it is in error.", 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    std::string screen;
    uint8_t text_attr = 0;
    when_waiting(
        [&] {
          screen = testsupport::screen_dump();
          text_attr = attr_at(12, 40);
        },
        {keycode::f1, 'x'});
    const int beeps_before = beeps();
    EXPECT_EQ(c.show("C:\\DATA\\*.*"), 'x');
    EXPECT_EQ(beeps(), beeps_before + 1);
    EXPECT_NE(screen.find(std::string(c.title)), std::string::npos) << screen;
    EXPECT_NE(screen.find(std::string(c.lead) + "C:\\DATA\\*.*"), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.second), std::string::npos) << screen;
    EXPECT_NE(screen.find("Press any key to continue ..."), std::string::npos) << screen;
    // The high nibble of the attribute is the background, and it must be 4.
    EXPECT_EQ(text_attr >> 4, 4) << "error boxes stand on the secondary background";
    EXPECT_EQ(uitest::help_seen.ids[0], c.help);
  }
}

// The name is 99 characters long. The first line takes "Couldn't find: " plus 59 of them ("C:\"
// and 56 N), and the last 40 go on the next line. The screen is restored afterwards.
TEST_F(PromptTest, ANameTooLongForOneLineGoesOnBelowInsideTheBox) {
  const std::string name = "C:\\" + std::string(96, 'N');
  std::string screen;
  when_waiting([&] { screen = testsupport::screen_dump(); }, {keycode::enter});
  const testsupport::Screen before = testsupport::snapshot();
  show_bad_file_name(name.c_str());
  EXPECT_NE(screen.find("Couldn't find: C:\\" + std::string(56, 'N')), std::string::npos) << screen;
  EXPECT_NE(screen.find(std::string(40, 'N')), std::string::npos) << screen;
  EXPECT_EQ(testsupport::snapshot(), before);
}

}  // namespace
