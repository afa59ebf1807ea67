#pragma once
// Screens of the Install menu under test: the ui fixture's distinct live
// colors with work_config a copy of them, and a script of steps, each run
// when the program waits for a key with none left.
#include <cstddef>
#include <memory>
#include <vector>

#include "state/config_record.h"
#include "support/key_script.h"
#include "ui/ui_fixture.h"

namespace configtest {

using Step = testsupport::KeyStep;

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
    step_count_ = steps.size();
    steps_taken_ = testsupport::script_steps(backend, std::move(steps));
  }
  bool all_steps_ran() const { return steps_taken_ != nullptr && *steps_taken_ == step_count_; }

 private:
  std::shared_ptr<std::size_t> steps_taken_;
  std::size_t step_count_ = 0;
};

}  // namespace configtest
