// A long job on its own thread while the screen's thread draws: the picture
// while the job waits, Esc typed meanwhile stops it and other keys stay for
// the next prompt, and the job's failure reaches the caller.
#include "screen/watched_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/pc/key_codes.h"
#include "screen/keyboard.h"
#include "support/headless.h"

namespace {

using testsupport::HeadlessTest;

class WatchedWorkTest : public HeadlessTest {};

// Waits until asked to stop, at most five seconds; true when it was asked.
bool wait_for_stop(const StopRequest& stop) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!stop && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return stop;
}

TEST_F(WatchedWorkTest, DrawsWhileTheJobRunsAndEscTypedMeanwhileStopsIt) {
  backend.push_key('q');  // typed before the Esc: waits for the next prompt
  int draws = 0;
  bool stopped = false;
  const int presents_before = backend.presents();
  const bool escaped = run_watched([&](const StopRequest& stop) { stopped = wait_for_stop(stop); },
                                   [&] {
                                     // The Esc comes while the job is long under way.
                                     if (++draws == 4) backend.push_key(keycode::esc);
                                   });
  EXPECT_TRUE(escaped);
  EXPECT_TRUE(stopped);
  EXPECT_GE(draws, 5);  // before, while it ran, and once after it
  EXPECT_GE(backend.presents() - presents_before, draws);
  EXPECT_EQ(backend.keys_left(), 1u);
  EXPECT_EQ(read_key(), 'q');
}

TEST_F(WatchedWorkTest, AJobLeftAloneRunsToItsEndAndIsDrawnLast) {
  std::atomic<int> done{0};
  int seen_at_last_draw = -1;
  const bool escaped = run_watched(
      [&](const StopRequest& stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        done = stop ? 1 : 2;
      },
      [&] { seen_at_last_draw = done; });
  EXPECT_FALSE(escaped);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(seen_at_last_draw, 2);
}

TEST_F(WatchedWorkTest, TheJobsFailureComesOutOnceItsThreadHasEnded) {
  EXPECT_THROW(run_watched([](const StopRequest&) { throw std::runtime_error("read failed"); }, [] {}),
               std::runtime_error);
}

}  // namespace
