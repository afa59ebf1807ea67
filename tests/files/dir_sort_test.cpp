// The "Directory Sort" box: the key it proposes, the direction toggle shown
// in its SDir line, and the orders it applies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/dir_table.h"
#include "files/files_fixture.h"
#include "platform/pc/fixed_text.h"
#include "support/headless.h"

namespace {

using testsupport::row_text;

// A fixture holding a hand-filled three-entry table; names() gives its current order, and
// line_with() finds the box's rows.
class SortMenuTest : public filestest::FilesTest {
 protected:
  // Three entries whose name, date and size orders all differ.
  void SetUp() override {
    FilesTest::SetUp();
    set(0, "BETA.TXT", "12/31/99", 5);
    set(1, "ALPHA.TXT", "06/01/00", 700);
    set(2, "GAMMA.TXT", "01/01/00", 2);
    dir_table.count = 3;
  }
  // Writes one entry through copy_text into its name and date fields.
  static void set(int i, const char* name, const char* date, uint32_t k) {
    copy_text(dir_table.entries[i].name, name);
    copy_text(dir_table.entries[i].date_text, date);
    dir_table.entries[i].size_k = k;
  }
  static std::string names() {
    std::string out;
    for (int i = 0; i < dir_table.count; ++i) out += std::string(dir_table.entries[i].name) + " ";
    return out;
  }
  // The box's lines as shown, found by their text anywhere on the screen.
  static std::string line_with(const std::string& text) {
    for (int row = 0; row < 25; ++row)
      if (row_text(row).find(text) != std::string::npos) return row_text(row);
    // Empty when no row has the text, so the find checks on it fail.
    return "";
  }
};

TEST_F(SortMenuTest, EachKeySortsInTheCurrentDirection) {
  struct Case {
    std::vector<uint16_t> keys;
    char direction;
    const char* order;
  };
  // With direction F the size order runs 2, 5, 700 K; with B it runs the other way.
  const Case cases[] = {
      {{'d', 13}, 'F', "GAMMA.TXT ALPHA.TXT BETA.TXT "},  // 2000 before 1999
      {{'D', 13}, 'B', "BETA.TXT ALPHA.TXT GAMMA.TXT "}, {{'F', 13}, 'F', "GAMMA.TXT BETA.TXT ALPHA.TXT "},
      {{'f', 13}, 'B', "ALPHA.TXT BETA.TXT GAMMA.TXT "}, {{'N', 13}, 'F', "ALPHA.TXT BETA.TXT GAMMA.TXT "},
      {{'n', 13}, 'B', "GAMMA.TXT BETA.TXT ALPHA.TXT "},
  };
  for (const Case& c : cases) {
    // Each case sets the direction first, so the keys only choose the sort key.
    sort_direction = c.direction;
    // The field holds the proposed key; Del clears it for the answer.
    backend.push_key(keycode::del);
    for (uint16_t k : c.keys) backend.push_key(k);
    dir_sort_menu();
    EXPECT_EQ(names(), c.order) << static_cast<char>(c.keys[0]) << c.direction;
    // The key is stored in upper case, whichever case was typed: 'd' & ~0x20 is 'D'.
    EXPECT_EQ(sort_key, static_cast<char>(c.keys[0] & ~0x20));
    // Sorting leaves the direction unchanged.
    EXPECT_EQ(sort_direction, c.direction);
  }
}

TEST_F(SortMenuTest, STogglesTheDirectionAndAsksAgainWithoutSorting) {
  std::string first, toggled, back, help;
  std::string title;
  script({
      {[&] {
         title = line_with("Directory Sort");
         first = line_with("SDir");
         // Read while the box is up.
         help = std::to_string(help_location.ids[0]);
       },
       {keycode::del, 's', 13}},
      {[&] {
         toggled = line_with("SDir");
         // After 's' the box comes back with the direction toggled but the table unsorted.
         EXPECT_EQ(names(), "BETA.TXT ALPHA.TXT GAMMA.TXT ");
       },
       {keycode::del, 'S', 13}},
      {[&] { back = line_with("SDir"); }, {keycode::esc}},
  });
  dir_sort_menu();
  EXPECT_TRUE(script_done());
  EXPECT_NE(title.find("\x10 Directory Sort \x11"), std::string::npos) << title;
  EXPECT_EQ(help, "205");
  EXPECT_NE(first.find("SDir  - Direction toggle is now F "), std::string::npos) << first;
  EXPECT_NE(toggled.find("SDir  - Direction toggle is now B "), std::string::npos) << toggled;
  EXPECT_NE(back.find("Direction toggle is now F "), std::string::npos) << back;
  EXPECT_EQ(sort_direction, 'F');
  EXPECT_EQ(names(), "BETA.TXT ALPHA.TXT GAMMA.TXT ");  // Esc sorted nothing
}

TEST_F(SortMenuTest, AnEmptyAnswerAsksAgainAndOtherLettersAreRefused) {
  int shown = 0;
  script({
      {[&] { ++shown; }, {keycode::del, 13}},
      {[&] { ++shown; }, {keycode::del, 'x', 'q', 'F', 13}},
  });
  dir_sort_menu();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(beeps(), 2);  // x and q
  // 'F' in direction F gives ascending size: 2, 5, 700 K.
  EXPECT_EQ(names(), "GAMMA.TXT BETA.TXT ALPHA.TXT ");
}

TEST_F(SortMenuTest, ANewScanIsInNameOrderAndTheBoxKeepsItsChoices) {
  dir.write("SMALL.TXT", "s");
  dir.write("LARGE.TXT", std::string(5000, 'l'));
  dir.write("MIDDLE.TXT", std::string(2000, 'm'));
  build_search_pattern();
  ASSERT_EQ(dir_scan(search_pattern), 3);
  std::string proposed;
  script({
      {nullptr, {keycode::del, 's', 13}},
      {nullptr, {keycode::del, 'f', 13}},
  });
  dir_sort_menu();
  // Size order, backwards after 's' set direction B.
  EXPECT_EQ(names(), "LARGE.TXT MIDDLE.TXT SMALL.TXT ");
  dir.write("AAA.TXT", std::string(3000, 'a'));
  ASSERT_EQ(dir_scan(search_pattern), 4);
  // A fresh scan lists by name again, with AAA first.
  EXPECT_EQ(names(), "AAA.TXT LARGE.TXT MIDDLE.TXT SMALL.TXT ");
  script({{[&] { proposed = line_with("Sort using ("); }, {13}}});  // Enter takes the proposed F, still backwards
  dir_sort_menu();
  EXPECT_NE(proposed.find("Sort using (N,D,F, or S)? F"), std::string::npos) << proposed;
  // Sorted by F backwards: 5000, 3000, 2000 and 1 bytes.
  EXPECT_EQ(names(), "LARGE.TXT AAA.TXT MIDDLE.TXT SMALL.TXT ");
  EXPECT_EQ(sort_direction, 'B');
}

}  // namespace
