// The options form: what it proposes, moving between its fields, the method
// digits it takes, Ctrl+K with the stored keys, and what Esc keeps.
#include "crypt/options_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "crypt_screen.h"
#include "platform/pc/fixed_text.h"
#include "platform/pc/pc.h"
#include "state/config_record.h"
#include "state/options_texts.h"

namespace {

using cryptest::Keys;

// Builds a single step of keys: the keys that type `text`, then `key`, so the form sees them all
// before its next wait.
cryptest::Keys text_keys_then(const char* text, uint16_t key) { return cryptest::text_keys(text, {key}); }

// ASCII codes of Esc and of Enter (carriage return).
constexpr uint16_t kEsc = 27;
constexpr uint16_t kEnter = 13;
constexpr uint16_t kUp = keycode::up;
constexpr uint16_t kDown = keycode::down;

// Screen rows of the form: stored key A, the method and key line, the destination.
constexpr int kKeyRowA = 4;
// Row 17 holds both the method field and the key field; the two are told apart by column.
constexpr int kMethodRow = 17;
constexpr int kDestinationRow = 19;

// Each test starts from method "3", both destinations and stored key B set by SetUp, on top of
// what the screen fixture sets up.
class OptionsDialogTest : public cryptest::CryptScreenTest {
 protected:
  // The base fixture's SetUp runs first, so these texts overwrite its state rather than being
  // reset by it.
  void SetUp() override {
    CryptScreenTest::SetUp();
    copy_text(method_text, "3");
    copy_text(encrypt_dest, "C:\\WORK\\ENCRYPT.ENC");
    copy_text(decrypt_dest, "C:\\WORK\\DECRYPT.DEC");
    copy_text(work_config.keys[1], "Bravo key");
  }
  // Runs the form with one step of keys per wait; the cursor's screen row is
  // kept at every wait.
  int run(std::vector<Keys> steps, char mode = 'E') {
    // Every step must be used, and no more asked for, or the test fails.
    script(std::move(steps));
    const int result = options_dialog("C:\\WORK\\PLAIN.TXT", mode);
    EXPECT_TRUE(all_steps_used());
    return result;
  }
};

TEST_F(OptionsDialogTest, ProposesEveryTextAndEnterAtOnceAcceptsThem) {
  struct Case {
    char mode;
    const char* title;
    const char* destination;
  };
  for (const Case c :
       {Case{'E', "Encrypt File", "C:\\WORK\\ENCRYPT.ENC"}, Case{'D', "Decrypt File", "C:\\WORK\\DECRYPT.DEC"}}) {
    // With the key emptied, the form proposes and keeps "Keyless", as the checks on the key line
    // and key_text show.
    key_text[0] = '\0';
    EXPECT_EQ(run({{kEnter}}, c.mode), 1);
    ASSERT_EQ(waits.size(), 1u);
    const cryptest::Waited& form = waits[0];
    const std::string screen = form.screen;
    EXPECT_TRUE(form.shows(c.title)) << screen;
    EXPECT_TRUE(form.shows("  Key               Contents of Key                   Enc/Dec Methods are:")) << screen;
    // Each screen row takes 81 characters of the screen text, so row 4 starts at 324; the row is
    // compared whole to check the frame's edges.
    EXPECT_EQ(screen.substr(kKeyRowA * 81, 80),
              ".   A    Not installed!  Use Install section.          1  Fast and Simple      .");
    EXPECT_TRUE(form.shows("   B    Bravo key                                     2  Transposition")) << screen;
    EXPECT_TRUE(form.shows("   J    Not installed!  Use Install section.  ")) << screen;
    EXPECT_TRUE(form.shows(" Source: C:\\WORK\\PLAIN.TXT")) << screen;
    EXPECT_TRUE(form.shows(" Method (1-5)? 3   Key: Keyless  ")) << screen;
    EXPECT_TRUE(form.shows(std::string(" Destination: ") + c.destination)) << screen;
    EXPECT_TRUE(form.shows("  for HELP    Press Enter on destination name when finished editing options.")) << screen;
    EXPECT_EQ(form.help, 400);
    EXPECT_EQ(work_mode, c.mode);
    EXPECT_STREQ(key_text, "Keyless");
    EXPECT_STREQ(method_text, "3");
  }
  EXPECT_EQ(help_location.count, 0);
}

// The form opens on the destination; Down from it wraps to the method, Up from the method wraps
// back, and Enter moves method to key to destination, where it accepts.
TEST_F(OptionsDialogTest, ArrowsAndEnterMoveBetweenTheFields) {
  // Where each field's text starts, or ends for the fields edited from their end.
  const std::pair<int, int> method{kMethodRow, 16}, key{kMethodRow, 25 + 7}, destination{kDestinationRow, 15 + 19};
  EXPECT_EQ(run({{kDown}, {kUp}, {kDown}, {kEnter}, {kEnter}, {kUp}, {kDown}, {kEnter}}), 1);
  std::vector<std::pair<int, int>> seen;
  for (const cryptest::Waited& w : waits) seen.emplace_back(w.cursor_row, w.cursor_column);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{destination, method, destination, method, key, destination, key,
                                                    destination}));
}

// Two beeps: one for the refused 6, one for Enter on the emptied field, which keeps the cursor at
// column 16 for the sixth wait.
TEST_F(OptionsDialogTest, MethodFieldTakesOneDigitOneToFiveAndIsNeverLeftEmpty) {
  const int beeps_before = beeps();
  // 6 is refused; 4 replaces 3; emptied, the field beeps and is edited again.
  EXPECT_EQ(run({{kDown}, {'6', '4', kEnter}, {kEnter}, {kDown}, {keycode::del, kEnter}, {kEnter, kEnter, kEnter}}), 1);
  EXPECT_STREQ(method_text, "4");
  EXPECT_EQ(beeps() - beeps_before, 2);
  ASSERT_EQ(waits.size(), 6u);
  EXPECT_EQ(waits[5].cursor_row, kMethodRow);
  EXPECT_EQ(waits[5].cursor_column, 16);
  EXPECT_TRUE(waits[5].shows(" Method (1-5)? 4   Key: ")) << waits[5].screen;
}

// A stored method outside 1 to 5 is shown as it stands; Enter on the destination then beeps once
// and moves to the method field, where Ctrl+Home and 2 give "2".
TEST_F(OptionsDialogTest, MethodOutsideOneToFiveSendsTheUserBackToTheMethodField) {
  for (const char* configured : {"0", "65535"}) {
    SCOPED_TRACE(configured);
    copy_text(method_text, configured);
    const int beeps_before = beeps();
    EXPECT_EQ(run({{kEnter}, {keycode::ctrl_home, '2', kEnter}, {kEnter}, {kEnter}}), 1);
    EXPECT_TRUE(waits[0].shows(std::string(" Method (1-5)? ") + configured + "   Key: ")) << waits[0].screen;
    EXPECT_EQ(waits[1].cursor_row, kMethodRow);
    EXPECT_EQ(waits[1].cursor_column, 16);
    EXPECT_EQ(beeps() - beeps_before, 1);
    EXPECT_STREQ(method_text, "2");
  }
}

// Up from the destination reaches the key field, where Ctrl+K opens the key list; the answer's
// letter is taken in either case.
TEST_F(OptionsDialogTest, CtrlKCopiesAStoredKeyIntoTheKeyField) {
  struct Case {
    Keys answer;
    const char* key;
  };
  const Case cases[] = {
      {{'b', kEnter}, "Bravo key"},  // an installed key
      {{'C', kEnter}, "Keyless"},    // a slot not installed empties the key
      {{kEsc}, "Mine"},              // Esc keeps it
      {{kEnter}, "Mine"},            // and so does an empty answer
  };
  for (const Case& c : cases) {
    copy_text(key_text, "Mine");
    stored_key_letter[0] = '\0';
    EXPECT_EQ(run({{kUp}, {keycode::ctrl_k}, c.answer, {kEnter}, {kEnter}}), 1);
    ASSERT_EQ(waits.size(), 5u);
    EXPECT_TRUE(waits[2].shows("Select Key")) << waits[2].screen;
    EXPECT_TRUE(waits[2].shows("one of the displayed installed default keys")) << waits[2].screen;
    EXPECT_EQ(waits[2].help, 500);
    EXPECT_EQ(waits[3].cursor_row, kMethodRow);  // back in the key field
    EXPECT_STREQ(key_text, c.key);
  }
}

// Enter ended the method field, so "5" stays; the key typed as "xyz" was ended by Esc and is
// dropped, and the form returns 0.
TEST_F(OptionsDialogTest, EscKeepsWhatOtherFieldsEnded) {
  EXPECT_EQ(run({{kDown}, {'5', kEnter}, text_keys_then("xyz", kEsc)}), 0);
  EXPECT_STREQ(method_text, "5");
  EXPECT_STREQ(key_text, "Keyless");
}

// Only a single digit from 1 to 5 passes; the empty text, two digits and a letter fail.
TEST(MethodText, IsValidAsOneDigitOneToFive) {
  EXPECT_TRUE(method_text_valid("1"));
  EXPECT_TRUE(method_text_valid("5"));
  for (const char* text : {"", "0", "6", "12", "65535", "a"}) EXPECT_FALSE(method_text_valid(text)) << text;
}

}  // namespace
