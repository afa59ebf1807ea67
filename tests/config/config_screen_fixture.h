#pragma once
// Screens of the Install menu under test: the ui fixture's distinct live
// colors with work_config a copy of them, and a script of steps, each run
// when the program waits for a key with none left.
#include <functional>
#include <utility>
#include <vector>

#include "state/config_record.h"
#include "ui/ui_fixture.h"

namespace configtest {

using Step = std::pair<std::function<void()>, std::vector<uint16_t>>;

class ConfigScreenTest : public uitest::UiTest {
 protected:
  void SetUp() override { fresh_state(); }

  // The fixture's state again, for each case of a table.
  void fresh_state() {
    UiTest::SetUp();
    work_config = live_config;
  }

  // `first` keys are ready at once; each step's `look` runs when they are
  // used up and its keys follow.
  void script(std::vector<uint16_t> first, std::vector<Step> steps = {}) {
    for (uint16_t key : first) backend.push_key(key);
    steps_ = std::move(steps);
    next_ = 0;
    backend.on_keys_exhausted([this] {
      if (next_ == steps_.size()) return false;
      auto& [look, keys] = steps_[next_++];
      if (look) look();
      for (uint16_t key : keys) backend.push_key(key);
      return true;
    });
  }
  bool all_steps_ran() const { return next_ == steps_.size(); }

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

}  // namespace configtest
