#include "app/command_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "platform/pc/fixed_text.h"
#include "platform/pc/key_codes.h"
#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/help_location.h"
#include "state/options_texts.h"
#include "support/headless.h"
#include "support/key_script.h"
#include "support/temp_dir.h"
#include "ui/menu_bar.h"

namespace {

using testsupport::row_text;

// Drives the command loop with scripted keys and looks at the screen each
// time the program waits after the keys of a step are used up.
class CommandLoopTest : public testsupport::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    menu_build();
    config_defaults();
    work_config = live_config;
  }

  // Each step's keys are given when the program waits; `look` runs first.
  void run(std::vector<testsupport::KeyStep> steps) {
    const std::size_t count = steps.size();
    const auto taken = testsupport::script_steps(backend, std::move(steps));
    command_loop();
    EXPECT_EQ(*taken, count) << "the loop ended before every step ran";
  }

  static std::string strip() { return row_text(23); }
};

TEST_F(CommandLoopTest, InstallChangesReopenOnRetainAndLoadUseOnItself) {
  std::string after_colors, after_load;
  run({
      {nullptr, {'i', 'c', 27}},                     // Install > Colors, left with Esc
      {[&] { after_colors = strip(); }, {'l', 27}},  // L in the open Install pull-down: Load&Use, left with Esc
      {[&] { after_load = strip(); }, {27, 27, 'q', 'e'}},
  });
  EXPECT_NE(after_colors.find("Retain changes, save them to disk"), std::string::npos) << after_colors;
  EXPECT_NE(after_load.find("Load and use the defaults"), std::string::npos) << after_load;
}

TEST_F(CommandLoopTest, ManualCommandShowsItsSectionsAndComesBackOnTheSameItem) {
  std::string viewer_title, footer, back;
  run({
      {nullptr, {'m', 's'}},  // Manual > SalesLit: ten pages
      {[&] {
         viewer_title = row_text(0);
         footer = row_text(23);
       },
       {27}},
      {[&] { back = strip(); }, {27, 'q', 'e'}},
  });
  EXPECT_NE(viewer_title.find("On-Line Users' Manual"), std::string::npos) << viewer_title;
  EXPECT_NE(footer.find("Location 900 page 1 of 10."), std::string::npos) << footer;
  EXPECT_EQ(manual_locations.count, 10);
  EXPECT_NE(back.find("Sales literature"), std::string::npos) << back;
}

TEST_F(CommandLoopTest, EscAtAFilePromptReturnsToTheMenuWithoutABox) {
  live_config.sound = 'Y';
  std::string prompt, back;
  run({
      {nullptr, {'e', 't'}},  // Encrypt > Type Name
      {[&] { prompt = row_text(9); }, {27}},
      {[&] { back = strip(); }, {27, 'q', 'e'}},
  });
  EXPECT_NE(prompt.find("What file would you like to use?"), std::string::npos) << prompt;
  EXPECT_TRUE(backend.beeps().empty());
  EXPECT_NE(back.find("Type the name."), std::string::npos) << back;
}

TEST_F(CommandLoopTest, KeysEditedUnderInstallAreOfferedByCtrlKBeforeTheyAreRetained) {
  testsupport::TempDir dir;
  dir.write("a.txt", "plain");
  testsupport::CurrentDirectory inside(dir.path());
  copy_text(chosen_file, "A.TXT");
  std::string stored_keys_row;
  run({
      {nullptr, {'i', 'k'}},                                      // Install > Keys
      {nullptr, {'S', 'E', 'C', 'R', 'E', 'T', keycode::enter}},  // key A, then on to B
      {nullptr, {keycode::esc}},                                  // leave the Keys screen
      {nullptr, {keycode::esc, 'e', 't'}},                        // Encrypt > Type Name
      {nullptr, {keycode::enter}},                                // the proposed A.TXT
      {[&] { stored_keys_row = row_text(4); }, {keycode::up, keycode::ctrl_k}},
      {nullptr, {'a', keycode::enter}},  // Select Key: A
      {nullptr, {keycode::esc}},         // leave the options form without processing
      {nullptr, {keycode::esc, 'q', 'e'}},
  });
  EXPECT_NE(stored_keys_row.find("A    SECRET"), std::string::npos) << stored_keys_row;
  EXPECT_STREQ(key_text, "SECRET");
  EXPECT_STREQ(work_config.keys[0], "SECRET");
  EXPECT_STREQ(live_config.keys[0], "") << "nothing was retained";
}

// A pick from the listing goes on only with the file the listing showed:
// once the listed longname_b.txt was moved away and another file put under
// its name, the entry is a file no longer there.
TEST_F(CommandLoopTest, APickWhoseNameNowReachesAnotherFileGivesTheBadNameBox) {
  testsupport::TempDir dir;
  dir.write("longname_b.txt", "listed");
  testsupport::CurrentDirectory inside(dir.path());
  copy_text(work_dir, "");
  std::string listing, box;
  run({
      {nullptr, {'f', 's'}},        // FileStat > SelectMenu
      {nullptr, {keycode::enter}},  // the current directory
      {[&] {
         listing = row_text(5);
         std::filesystem::rename(dir.path() / "longname_b.txt", dir.path() / "moved");
         dir.write("longname_b.txt", "newcomer");
       },
       {keycode::enter}},
      {[&] { box = row_text(10) + row_text(11) + row_text(12); }, {keycode::enter}},
      {nullptr, {27, 'q', 'e'}},
  });
  EXPECT_NE(listing.find("LO91FD~1.TXT"), std::string::npos) << listing;
  EXPECT_NE(box.find("Couldn't find: "), std::string::npos) << box;
  EXPECT_NE(box.find("LO91FD~1.TXT"), std::string::npos) << box;
  EXPECT_EQ(dir.read("longname_b.txt"), "newcomer");
}

}  // namespace
