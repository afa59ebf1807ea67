// The progress line: nothing in the first second, at most four drawings a
// second after it, each over the last in place, and wiped at the end.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = ProgressLine::Clock;

constexpr uint64_t kMiB = 1024 * 1024;

TEST(ProgressLine, DrawnAfterASecondThrottledAndWiped) {
  std::ostringstream err;
  const Clock::time_point start{};
  {
    ProgressLine line(err, true, "encrypting", 256 * kMiB, start);
    line.update(10 * kMiB, start + 900ms);
    EXPECT_EQ(err.str(), "") << "a job of under a second shows nothing";
    line.update(128 * kMiB, start + 2s);
    EXPECT_EQ(err.str(), "\rclkbx: encrypting 128.0 of 256.0 MiB, 64.0 MiB/s");
    line.update(130 * kMiB, start + 2s + 200ms);
    EXPECT_EQ(err.str(), "\rclkbx: encrypting 128.0 of 256.0 MiB, 64.0 MiB/s") << "redrawn at most 4 times a second";
    err.str("");
    line.update(132 * kMiB, start + 2s + 250ms);
    // Shorter than the line before: blanks cover the rest of it.
    EXPECT_EQ(err.str(), "\rclkbx: encrypting 132.0 of 256.0 MiB, 58.7 MiB/s");
    err.str("");
  }
  const std::string wiped = "\r" + std::string(48, ' ') + "\r";
  EXPECT_EQ(err.str(), wiped) << "the line is wiped when the job ends";
}

TEST(ProgressLine, NothingWhenNotShownOrNeverDrawn) {
  std::ostringstream err;
  const Clock::time_point start{};
  {
    ProgressLine hidden(err, false, "wiping", kMiB, start);
    hidden.update(kMiB / 2, start + 5s);
    ProgressLine quick(err, true, "wiping", kMiB, start);
    quick.update(kMiB, start + 100ms);
  }
  EXPECT_EQ(err.str(), "");
}

}  // namespace
