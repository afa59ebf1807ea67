// Keyboard primitives on the headless machine: keys, upper-casing, mouse
// events between keys and F1's context help.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/pc/pc.h"
#include "screen/keyboard.h"
#include "support/headless.h"

namespace {

using testsupport::HeadlessTest;

class KeyboardTest : public HeadlessTest {};

std::vector<uint16_t> keys_seen_in_help;
std::vector<uint16_t> help_open_in_help;

void fake_help() {
  help_open_in_help.push_back(help_open);
  // The viewer reads its own keys; an F1 inside it must come back as a key.
  keys_seen_in_help.push_back(read_key());
  keys_seen_in_help.push_back(read_key());
}

TEST_F(KeyboardTest, F1OpensHelpOnceAndIsNeverReturnedToTheScreen) {
  keys_seen_in_help.clear();
  help_open_in_help.clear();
  set_context_help_handler(&fake_help);
  backend.push_keys({keycode::f1, keycode::f1, keycode::esc, 'x'});
  EXPECT_EQ(read_key(), 'x');
  EXPECT_EQ(help_open_in_help, std::vector<uint16_t>{1});
  EXPECT_EQ(keys_seen_in_help, (std::vector<uint16_t>{keycode::f1, keycode::esc}));
  EXPECT_EQ(help_open, 0);
}

TEST_F(KeyboardTest, F1WithoutHelpHandlerIsSwallowed) {
  backend.push_keys({keycode::f1, keycode::f1, keycode::down});
  EXPECT_EQ(read_key(), keycode::down);
  EXPECT_EQ(backend.keys_left(), 0u);
}

TEST_F(KeyboardTest, KeyCodesAndUpperCasing) {
  struct Case {
    uint16_t pushed;
    uint16_t upper;
  };
  // The BIOS word carries the scan code too; only keys without a character keep it.
  constexpr std::array cases{
      Case{'q', 'Q'},
      Case{'a', 'A'},
      Case{'z', 'Z'},
      Case{'`', '`'},
      Case{'{', '{'},
      Case{130, 130},
      Case{'Q', 'Q'},
      Case{keycode::home, keycode::home},
      Case{0x6100, 0x6100},
      Case{0x1E61, 'A'},
      Case{0x1C0D, keycode::enter},
      Case{0x3B00, 0x3B00},
  };
  help_open = 1;  // lets F1 through as a plain key
  for (const Case& c : cases) {
    backend.push_key(c.pushed);
    EXPECT_EQ(read_key_upper(), c.upper) << "pushed " << std::hex << c.pushed;
  }
}

// A screen that answers the mouse gets keys as read_key_upper gives them
// (F1 runs the help, letters in upper case) and mouse events between them.
TEST_F(KeyboardTest, ReadInputGivesKeysAsReadKeyUpperAndMouseEventsBetween) {
  keys_seen_in_help.clear();
  help_open_in_help.clear();
  set_context_help_handler(&fake_help);
  const pc::MouseEvent click{pc::MouseAction::press, pc::MouseButton::left, 1, 2};
  backend.push_mouse(click);
  backend.push_keys({keycode::f1, 'q', keycode::esc, 0x1E61});
  backend.push_mouse(click);
  EXPECT_EQ(read_input_upper(), pc::InputEvent::of_mouse(click));
  EXPECT_EQ(read_input_upper(), pc::InputEvent::of_key('A')) << "F1 ran the help, which took q and Esc";
  EXPECT_EQ(keys_seen_in_help, (std::vector<uint16_t>{'q', keycode::esc}));
  EXPECT_EQ(read_input_upper(), pc::InputEvent::of_mouse(click));
}

TEST_F(KeyboardTest, KeyWaitingLeavesTheKeyInTheBuffer) {
  EXPECT_EQ(key_waiting(), 0);
  backend.push_key('k');
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(bios_read_key(), 'k');
  EXPECT_EQ(key_waiting(), 0);
}

}  // namespace
