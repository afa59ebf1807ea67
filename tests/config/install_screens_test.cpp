// The Install screens: what each accepts and refuses, where the cursor goes,
// and that only work_config changes while the screens keep the live colors.
#include "config/install_screens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/config_screen_fixture.h"
#include "platform/pc/key_codes.h"
#include "state/config_record.h"
#include "support/headless.h"

namespace {

using testsupport::attr_at;
using testsupport::char_at;
using testsupport::row_text;
using testsupport::screen_dump;

// Each case builds a fresh copy of this fixture, and row_showing finds a text wherever a screen
// places it, for checks that do not fix the row.
class InstallScreensTest : public configtest::ConfigScreenTest {
 protected:
  // The screen row that shows a text, or -1.
  static int row_showing(const std::string& text) {
    // Scans the 25 text rows from the top, so the first row holding the text wins.
    for (int row = 0; row < 25; ++row)
      if (row_text(row).find(text) != std::string::npos) return row;
    return -1;
  }
};

// Colors: window rows 0-24, so field k (0-5) is on screen row 5 + k, its
// marker from column 40, its value in columns 42-43.
constexpr int kFirstFieldRow = 5;
// Reading 6 characters from here gives marker, space, two digits, space, closing marker, as in
// "\x10 11 \x11".
constexpr int kMarkerColumn = 40;

// One edit on the Colors screen: the Down presses move from the border field (field 0), then
// Ctrl+Home, the typed text, Enter and Esc.
struct ColorCase {
  const char* what;
  int downs;          // Down presses to reach the field
  const char* typed;  // typed into the emptied field
  // A pointer to member lets one loop check whichever colour byte the case edits.
  uint8_t ConfigRecord::*field;
  int expected;
  int beeps;
};

TEST_F(InstallScreensTest, ColorFieldsTakeValuesInTheirRangeOnly) {
  // By these cases a background takes 7 but refuses 9, and a text colour takes 9 and 15 but
  // refuses 16, each refusal costing one beep; an emptied field ends at 0 without a beep.
  const ColorCase cases[] = {
      {"9 into a background", 1, "9", &ConfigRecord::main_bg, 0, 1},
      {"7 into a background", 3, "7", &ConfigRecord::alternate_bg, 7, 0},
      {"9 into a text color", 5, "9", &ConfigRecord::secondary_text, 9, 0},
      {"16 into a text color", 4, "16", &ConfigRecord::main_text, 14, 1},
      {"15 into the border color", 0, "15", &ConfigRecord::border_text, 15, 0},
      {"an emptied field", 0, "", &ConfigRecord::border_text, 0, 0},
      {"an emptied background", 2, "", &ConfigRecord::secondary_bg, 0, 0},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_state();
    // A byte-for-byte snapshot, so the memcmp below shows that the edit reached only work_config.
    const ConfigRecord live_before = live_config;
    const int beeps_before = beeps();
    std::vector<uint16_t> keys(static_cast<std::size_t>(c.downs), keycode::down);
    keys.push_back(keycode::ctrl_home);
    // Through uint8_t first, so a character above 0x7F becomes its byte value rather than a
    // sign-extended key code.
    for (const char* t = c.typed; *t != '\0'; ++t) keys.push_back(static_cast<uint8_t>(*t));
    // Enter takes the field before Esc leaves the screen; the Esc-discards test shows that Esc
    // alone drops an edit.
    keys.push_back(keycode::enter);
    keys.push_back(keycode::esc);
    script(keys);
    install_colors();
    EXPECT_EQ(work_config.*c.field, c.expected);
    EXPECT_EQ(beeps() - beeps_before, c.beeps);
    EXPECT_EQ(std::memcmp(&live_config, &live_before, sizeof live_config), 0);
  }
}

TEST_F(InstallScreensTest, ColorFieldsWrapRoundAndEscDiscardsTheEdit) {
  std::string first_row, after_up, after_enter;
  // Up on field 0 should land on field 5, row kFirstFieldRow + 5, and Enter there should come back
  // to row kFirstFieldRow.
  script({}, {
                 {[&] { first_row = row_text(kFirstFieldRow, kMarkerColumn, 6); }, {keycode::up}},
                 {[&] { after_up = row_text(kFirstFieldRow + 5, kMarkerColumn, 6); }, {keycode::enter}},
                 {[&] { after_enter = row_text(kFirstFieldRow, kMarkerColumn, 6); }, {'2', keycode::esc}},
             });
  install_colors();
  EXPECT_TRUE(all_steps_ran());
  EXPECT_EQ(first_row, "\x10 11 \x11") << screen_dump();
  EXPECT_EQ(after_up, "\x10 15 \x11") << "Up on the first field goes to the last";
  EXPECT_EQ(after_enter, "\x10 11 \x11") << "Enter on the last field goes to the first";
  EXPECT_EQ(work_config.border_text, 11) << "Esc discards the 2 typed over the border color";
}

TEST_F(InstallScreensTest, ColorsScreenLayoutAndSwatches) {
  work_config.main_text = 9;
  script({}, {{[&] {
                 EXPECT_EQ(row_text(0, 30, 20), "\x10 Install Colors \x11" + std::string(2, '\xCD'));
                 auto padded = [](std::string text, std::size_t width) {
                   text.resize(width, ' ');
                   return text;
                 };
                 // Field 4 is main text: its value sits at column 42 (label padded to 41 from
                 // column 1), then the colour list entry for 4 and its swatch.
                 EXPECT_EQ(row_text(kFirstFieldRow + 4, 1, 78),
                           padded(padded("  Main text color", 41) + "9", 52) + " 4  " + padded("Red", 16) + "**    ");
                 EXPECT_EQ(row_text(kFirstFieldRow + 15, 1, 78),
                           padded("               keys to position the  \x10    \x11", 52) + "15  " +
                               padded("White", 16) + "**    ");
                 // The swatches sit in column 73, one for each colour k on rows 5-20. Attribute
                 // 0x10 | k is background 1 in the high nibble and foreground k in the low nibble.
                 for (int k = 0; k < 16; ++k) EXPECT_EQ(attr_at(kFirstFieldRow + k, 73), 0x10 | k) << k;
                 EXPECT_EQ(attr_at(22, 27), uitest::kHighlight) << "Ctrl+D stands out";
                 EXPECT_EQ(attr_at(0, 0), uitest::kFrame);
               },
               {keycode::esc}}});
  install_colors();
  EXPECT_TRUE(all_steps_ran());
}

TEST_F(InstallScreensTest, SampleShowsTheEditedColorsWhileTheScreenKeepsTheLiveOnes) {
  bool looked = false;
  // Main background 2 and border 12, then Ctrl+D.
  script({keycode::ctrl_home, '1', '2', keycode::down, '2', keycode::ctrl_d},
         {{[&] {
             // Text attributes keep the background in the high nibble and the foreground in the
             // low one. So 0x2E puts foreground 14 on the new main background 2, and 0x4C draws
             // the frame in the new border colour 12.
             looked = true;
             EXPECT_NE(row_showing("\x10 Installed Colors Will Look Like This \x11"), -1) << screen_dump();
             EXPECT_EQ(row_text(14, 1, 27), " Main Cloakbox Lite colors:");
             EXPECT_EQ(attr_at(14, 2), 0x4E);  // secondary on main text
             EXPECT_EQ(attr_at(16, 2), 0x2E);  // main text on the new main background
             EXPECT_EQ(attr_at(19, 2), 0x2F);  // secondary text on it
             EXPECT_EQ(attr_at(21, 2), 0x1F);  // secondary text on the alternate background
             EXPECT_EQ(attr_at(12, 0), 0x4C);  // the frame in the new border color
             EXPECT_EQ(row_text(23, 1, 27), " Press any key to continue.");
             // The Colors screen above stays in the live colors.
             EXPECT_EQ(attr_at(1, 3), uitest::kNormal);
             EXPECT_EQ(attr_at(0, 0), uitest::kFrame);
           },
           {'x', keycode::esc}}});
  install_colors();
  EXPECT_TRUE(looked);
  EXPECT_EQ(work_config.main_bg, 2);
  EXPECT_EQ(work_config.border_text, 12);
  // The fixture's live main background is 0, and it stays 0 although work_config now holds 2.
  EXPECT_EQ(live_config.main_bg, 0);
}

TEST_F(InstallScreensTest, SoundTakesYesAndNoAndKeepsItOnEsc) {
  struct Case {
    uint8_t before;
    uint16_t key;
    uint8_t after;
  };
  // N to Y by Y, Y to N by a lowercase n (stored as N), and Esc keeps Y.
  for (const Case c : {Case{'N', 'Y', 'Y'}, Case{'Y', 'n', 'N'}, Case{'Y', keycode::esc, 'Y'}}) {
    fresh_state();
    work_config.sound = c.before;
    std::string shown;
    script({}, {{[&] {
                   const int row = row_showing("Current default is");
                   // Left empty when the prompt is missing, so the check below fails and prints
                   // it.
                   shown = row < 0 ? "" : row_text(row);
                 },
                 {c.key}}});
    install_sound();
    EXPECT_NE(shown.find(std::string("Current default is ") + static_cast<char>(c.before) + ".  (Y/N"),
              std::string::npos)
        << shown;
    EXPECT_EQ(work_config.sound, c.after) << c.key;
    EXPECT_EQ(live_config.sound, 'Y');
  }
}

TEST_F(InstallScreensTest, PathsEditsTheHelpPathAsTypedAndKeepsItOnEsc) {
  script({'C', ':', '\\', 'h', 'e', 'l', 'p', keycode::enter});
  install_paths();
  EXPECT_STREQ(work_config.help_path, "C:\\help");
  // Only the working copy takes the typed path.
  EXPECT_STREQ(live_config.help_path, "");

  // Ctrl+Home and x start a new edit. Esc must leave the path entered above.
  script({keycode::ctrl_home, 'x', keycode::esc});
  install_paths();
  EXPECT_STREQ(work_config.help_path, "C:\\help");
}

TEST_F(InstallScreensTest, KeysAreEditedInPlaceAndWrapRound) {
  std::strcpy(work_config.keys[2], "gamma");
  // Slot D is on row 12 and slot C on row 11, so slot k is on row 9 + k. The 41-column reads show
  // that the screen stops each slot at 40 characters.
  std::memset(work_config.keys[3], 'x', sizeof work_config.keys[3]);  // a loaded slot without its NUL
  std::string slot_c, slot_d, title;
  script({'a', 'l', 'p', 'h', 'a', keycode::enter,  // A, then on to B
          'b', 'e', 't', 'a', keycode::up,          // B, back to A
          keycode::up,                              // A unchanged, round to J
          'j', 'a', 'y', keycode::down,             // J, round to A
          '!'},
         {{[&] {
             title = row_text(4);
             slot_c = row_text(11, 22, 41);
             slot_d = row_text(12, 22, 41);
           },
           {keycode::esc}}});  // the ! typed onto A is dropped
  install_keys();
  EXPECT_TRUE(all_steps_ran());
  EXPECT_STREQ(work_config.keys[0], "alpha");
  EXPECT_STREQ(work_config.keys[1], "beta");
  EXPECT_STREQ(work_config.keys[9], "jay");
  EXPECT_STREQ(live_config.keys[0], "");
  EXPECT_NE(title.find("\x10 Install Keys \x11"), std::string::npos) << title;
  EXPECT_EQ(slot_c, "gamma" + std::string(36, ' '));
  EXPECT_EQ(slot_d, std::string(40, 'x') + ' ') << "40 characters of a full slot, nothing beyond";
}

TEST_F(InstallScreensTest, DefaultMethodTakesOneToFiveAndBeepsOnAnEmptiedField) {
  struct Case {
    const char* what;
    uint16_t before;
    std::vector<uint16_t> keys;
    char shown;
    uint16_t after;
    int beeps;
  };
  // The method field is one character wide. A stored 12 shows as 1, and Enter then stores 1. An
  // emptied field, or a 0 left by a file of zeros, beeps on Enter and keeps the old value.
  const Case cases[] = {
      {"a new method", 5, {'3', keycode::enter}, '5', 3, 0},
      {"an emptied field", 5, {keycode::del, keycode::enter}, '5', 5, 1},
      {"a method 0 from a file of zeros", 0, {keycode::enter}, '0', 0, 1},
      {"a two-digit value shows its first digit", 12, {keycode::enter}, '1', 1, 0},
      {"Esc", 4, {'2', keycode::esc}, '4', 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_state();
    // Goes through the setter because the method is a little-endian word in the record, not a
    // single byte.
    work_config.set_default_method(c.before);
    const int beeps_before = beeps();
    char shown = 0;
    std::string names;
    script({}, {{[&] {
                   shown = static_cast<char>(char_at(16, 36));
                   // Row 11 lists method 2, as a check that the list of names is drawn beside the
                   // field.
                   names = row_text(11, 16, 22);
                 },
                 c.keys}});
    install_method();
    EXPECT_EQ(shown, c.shown) << screen_dump();
    EXPECT_EQ(names, "  2  Transposition    ");
    EXPECT_EQ(work_config.default_method_value(), c.after);
    EXPECT_EQ(beeps() - beeps_before, c.beeps);
  }
}

}  // namespace
