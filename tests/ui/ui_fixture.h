#pragma once
// Shared set-up for the input screens: distinct colors so attributes can be
// checked, beeps switched on so refusals can be counted, and helpers to look
// at the screen while the program waits for a key.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/help_location.h"
#include "platform/pc.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "support/headless.h"

namespace uitest {

// alternate_bg 1 (blue), secondary_bg 4 (red), main_text 14 (yellow),
// border_text 11 (light cyan).
inline constexpr uint8_t kNormal = 0x1E;
inline constexpr uint8_t kHighlight = 0x4E;
inline constexpr uint8_t kFrame = 0x1B;
inline constexpr uint8_t kErrorText = 0x4E;
inline constexpr uint8_t kErrorFrame = 0x4B;

using Screen = std::vector<uint16_t>;

inline Screen snapshot() {
  Screen cells;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) cells.push_back(testsupport::cell_at(row, column));
  return cells;
}

// Every cell different, so a misplaced restore shows.
inline void fill_screen_with_pattern() {
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      auto cell = static_cast<uint16_t>(((row * 3 + column) % 120 + 1) << 8 | (33 + (row * 80 + column) % 90));
      pc::poke_cell(pc::kColorSegment, static_cast<uint32_t>((row * 80 + column) * 2), cell);
    }
}

class UiTest : public testsupport::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    live_config = ConfigRecord{};
    live_config.border_text = 11;
    live_config.main_bg = 0;
    live_config.secondary_bg = 4;
    live_config.alternate_bg = 1;
    live_config.main_text = 14;
    live_config.secondary_text = 15;
    live_config.sound = 'Y';
    cancel_flag = 0;
    help_location = HelpLocation{};
  }
  void TearDown() override { live_config = ConfigRecord{}; }

  int beeps() const { return static_cast<int>(backend.beeps().size()); }

  // Runs `look` the first time the program waits with no key left, then
  // feeds `then` to let it finish.
  void when_waiting(std::function<void()> look, std::initializer_list<uint16_t> then) {
    std::vector<uint16_t> rest(then);
    bool looked = false;
    backend.on_keys_exhausted([this, look, rest, looked]() mutable {
      if (looked) return false;
      looked = true;
      if (look) look();
      for (uint16_t key : rest) backend.push_key(key);
      return true;
    });
  }
};

// What F1 saw: the help location at the moment help was asked for.
inline HelpLocation help_seen{};
inline int help_calls = 0;
inline void record_help() {
  help_seen = help_location;
  ++help_calls;
}
inline void watch_help() {
  help_seen = HelpLocation{};
  help_calls = 0;
  set_context_help_handler(&record_help);
}

}  // namespace uitest
