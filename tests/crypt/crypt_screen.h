#pragma once
// Screen tests of the options form and the processor: the input screens'
// colors and beeps, a scratch directory, and a script of keys given step by
// step, with the screen and the help location kept each time the program
// waits for the next step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/pc.h"
#include "scratch_dir.h"
#include "state/help_location.h"
#include "support/headless.h"
#include "ui/ui_fixture.h"

namespace cryptest {

using Keys = std::vector<uint16_t>;

inline Keys text_keys(std::string_view text, Keys then = {}) {
  Keys keys;
  for (char c : text) keys.push_back(static_cast<uint8_t>(c));
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

struct Waited {
  std::string screen;
  uint16_t help = 0;   // the first help location id shown at that moment
  int cursor_row = 0;  // the hardware cursor
  int cursor_column = 0;
  bool shows(std::string_view text) const { return screen.find(text) != std::string::npos; }
};

class CryptScreenTest : public uitest::UiTest {
 protected:
  // Each step's keys are given when the program next waits with none left;
  // waiting once more than there are steps ends the test with KeysExhausted.
  void script(std::vector<Keys> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    waits.clear();
    backend.on_keys_exhausted([this] {
      const pc::CursorInfo cursor = pc::bios_read_cursor(0);
      waits.push_back({testsupport::screen_dump(), help_location.count > 0 ? help_location.ids[0] : uint16_t{0},
                       cursor.row, cursor.column});
      if (next_ == steps_.size()) return false;
      for (uint16_t key : steps_[next_++]) backend.push_key(key);
      return true;
    });
  }
  bool all_steps_used() const { return next_ == steps_.size(); }

  ScratchDir dir;
  std::vector<Waited> waits;

 private:
  std::vector<Keys> steps_;
  std::size_t next_ = 0;
};

}  // namespace cryptest
