#pragma once
// Shared set-up for the input screens: distinct colors so attributes can be
// checked, beeps switched on so refusals can be counted, and helpers to look
// at the screen while the program waits for a key.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/help_location.h"
#include "support/headless.h"
#include "support/key_script.h"
#include "support/screen_snapshot.h"

namespace uitest {

// alternate_bg 1 (blue), secondary_bg 4 (red), main_text 14 (yellow),
// border_text 11 (light cyan).
inline constexpr uint8_t kNormal = 0x1E;
inline constexpr uint8_t kHighlight = 0x4E;
inline constexpr uint8_t kFrame = 0x1B;
inline constexpr uint8_t kErrorText = 0x4E;
inline constexpr uint8_t kErrorFrame = 0x4B;

using testsupport::fill_screen_with_pattern;
using testsupport::Screen;
using testsupport::snapshot;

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

  void when_waiting(std::function<void()> look, std::initializer_list<uint16_t> then) {
    testsupport::when_waiting(backend, std::move(look), then);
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
