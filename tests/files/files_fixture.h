#pragma once
// Screen tests of the listing and the wipe on real files: the input screens'
// colors and beeps, plus a scratch directory under /tmp whose DOS path is
// known (C:\TMP\CKxxxxxx), with files of chosen sizes and dates.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/dir_table.h"
#include "platform/pc/fixed_text.h"
#include "state/file_texts.h"
#include "support/dos_dir.h"
#include "support/headless.h"
#include "support/key_script.h"
#include "ui/ui_fixture.h"

namespace filestest {

using ScratchDir = testsupport::DosScratchDir;

class FilesTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(dir.ok());
    copy_text(work_dir, dir.dos().c_str());
  }

  // Runs the steps one by one each time the program waits with no key left:
  // `look` first, then the step's keys.
  using Step = testsupport::KeyStep;
  void script(std::vector<Step> steps) {
    step_count_ = steps.size();
    steps_taken_ = testsupport::script_steps(backend, std::move(steps));
  }
  bool script_done() const { return steps_taken_ != nullptr && *steps_taken_ == step_count_; }

  // A table filled by hand: entry i named after `names[i]`.
  static void fill_table(int count) {
    dir_table.count = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
      DirEntry& e = dir_table.entries[i];
      std::snprintf(e.name, sizeof e.name, "F%03d.TXT", i % 1000);
      copy_text(e.date_text, "01/02/03");
      e.size_k = static_cast<uint32_t>(i);
    }
  }

  ScratchDir dir;

 private:
  std::shared_ptr<std::size_t> steps_taken_;
  std::size_t step_count_ = 0;
};

}  // namespace filestest
