// The progress line: nothing in the first second, at most four drawings a
// second after it, each over the last in place, and wiped at the end; its
// text with and without a known size, and with a stage.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = ProgressLine::Clock;

constexpr uint64_t kMiB = 1024 * 1024;
constexpr std::size_t kColumns = 80;  // whatever terminal runs the tests

TEST(ProgressLine, DrawnAfterASecondThrottledAndWiped) {
  std::ostringstream err;
  // A default-constructed time point is the clock's epoch; every time given to the line is an
  // offset from it, so the test never reads a real clock.
  const Clock::time_point start{};
  {
    ProgressLine line(err, true, "encrypting", 256 * kMiB, start, kColumns);
    line.update(10 * kMiB, start + 900ms);
    EXPECT_EQ(err.str(), "") << "a job of under a second shows nothing";
    line.update(128 * kMiB, start + 2s);
    // 128 of 256 MiB after 2 s gives 64.0 MiB/s, and the remaining 128 MiB at that rate gives 0:02
    // left.
    EXPECT_EQ(err.str(), "\rclkbx: encrypting 50%, 128.0 of 256.0 MiB, 64.0 MiB/s, 0:02 left");
    line.update(130 * kMiB, start + 2s + 200ms);
    EXPECT_EQ(err.str(), "\rclkbx: encrypting 50%, 128.0 of 256.0 MiB, 64.0 MiB/s, 0:02 left")
        << "redrawn at most 4 times a second";
    err.str("");
    // 250 ms after the last drawing, the quarter-second gap is met again: 132 MiB in 2.25 s is
    // 58.7 MiB/s, 132/256 is 51.6% shown as 51%, and 124 MiB left at that rate is about 2.1 s,
    // shown as 0:02.
    line.update(132 * kMiB, start + 2s + 250ms);
    EXPECT_EQ(err.str(), "\rclkbx: encrypting 51%, 132.0 of 256.0 MiB, 58.7 MiB/s, 0:02 left");
    err.str("");
  }
  // 64 is the length of the last text drawn, so the wipe blanks exactly what is on screen.
  const std::string wiped = "\r" + std::string(64, ' ') + "\r";
  EXPECT_EQ(err.str(), wiped) << "the line is wiped when the job ends";
}

TEST(ProgressLine, NothingWhenNotShownOrNeverDrawn) {
  std::ostringstream err;
  const Clock::time_point start{};
  {
    // With the show flag false nothing is drawn, even after 5 s; the quick job ends at 100 ms,
    // before the first second, so it is never drawn and has nothing to wipe.
    ProgressLine hidden(err, false, "wiping", kMiB, start, kColumns);
    hidden.update(kMiB / 2, start + 5s);
    ProgressLine quick(err, true, "wiping", kMiB, start, kColumns);
    quick.update(kMiB, start + 100ms);
  }
  EXPECT_EQ(err.str(), "");
}

TEST(ProgressLine, ANewStageIsDrawnAtOnceOverTheLongerLastOne) {
  std::ostringstream err;
  const Clock::time_point start{};
  ProgressLine line(err, true, "wiping", 900, start, kColumns);
  line.set_stage("pass 1 of 3, pattern Formatted disk pattern");
  line.update(250, start + 2s);
  err.str("");
  line.set_stage("pass 2 of 3, pattern 10101010");
  line.update(300, start + 2s + 10ms);
  // The new stage is drawn only 10 ms after the last drawing. The 14 trailing spaces cover the old
  // stage name, which is 14 characters longer ("Formatted disk pattern" against "10101010"); 300
  // of 900 in 2.01 s leaves about 4 s.
  EXPECT_EQ(err.str(), "\rclkbx: wiping pass 2 of 3, pattern 10101010, 33%, 0:04 left" + std::string(14, ' '));
}

TEST(ProgressLine, CutToANarrowTerminalSoThatItNeverWraps) {
  std::ostringstream err;
  const Clock::time_point start{};
  {
    ProgressLine line(err, true, "encrypting", 256 * kMiB, start, 40);
    line.update(128 * kMiB, start + 2s);
    // The text is cut to 39 characters, one less than the 40 columns, so the cursor never reaches
    // the last column; the wipe below uses the same 39.
    EXPECT_EQ(err.str(), "\rclkbx: encrypting 50%, 128.0 of 256.0 M");
    err.str("");
  }
  EXPECT_EQ(err.str(), "\r" + std::string(39, ' ') + "\r");
}

TEST(ProgressLine, Texts) {
  const struct {
    const char* stage;
    uint64_t done, total;
    double seconds;
    const char* text;
  } cases[] = {
      {"", 0, 100 * kMiB, 1.5, "clkbx: counting 0%, 0.0 of 100.0 MiB, 0.0 MiB/s"},  // no time left from nothing
      {"", 100 * kMiB, 100 * kMiB, 4, "clkbx: counting 100%, 100.0 of 100.0 MiB, 25.0 MiB/s"},
      {"", kMiB, 3601 * kMiB, 1, "clkbx: counting 0%, 1.0 of 3601.0 MiB, 1.0 MiB/s, 1:00:00 left"},
      {"", 3 * kMiB, ProgressLine::kUnknownTotal, 2, "clkbx: counting 3.0 MiB, 1.5 MiB/s"},
      {"pass 2 of 3, pattern 01010101", 45, 100, 9, "clkbx: counting pass 2 of 3, pattern 01010101, 45%, 0:11 left"},
  };
  // With 0 done the rate is zero and no time left is shown; 1 MiB/s with 3600 MiB to go gives
  // 1:00:00; an unknown total drops the percent and the time left.
  for (const auto& c : cases) EXPECT_EQ(progress_text("counting", c.stage, c.done, c.total, c.seconds), c.text);
}

}  // namespace
