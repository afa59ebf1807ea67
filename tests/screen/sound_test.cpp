// Speaker and clock primitives on the headless machine: tones, the error
// beep and waits counted in clock ticks.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/pc/pc.h"
#include "screen/sound.h"
#include "state/config_record.h"
#include "support/headless.h"

namespace {

using testsupport::HeadlessTest;

class SoundTest : public HeadlessTest {};

TEST_F(SoundTest, SpeakerToneProgramsTheTimerOnly) {
  struct Case {
    uint16_t frequency;
    uint32_t heard;
  };
  // 0 and frequencies below 19 Hz fall back to the timer's lowest tone.
  constexpr std::array cases{Case{350, 1193180 / 3409}, Case{1000, 1193180 / 1193}, Case{0, 1193180 / 65536},
                             Case{10, 1193180 / 65536}, Case{19, 19}};
  for (const Case& c : cases) {
    speaker_tone(c.frequency);
    EXPECT_EQ(pc::port_in(0x61) & 0x03, 0);
    pc::port_out(0x61, 0x03);
    pc::port_out(0x61, 0x00);
  }
  ASSERT_EQ(backend.beeps().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(backend.beeps()[i], cases[i].heard) << cases[i].frequency;
}

TEST_F(SoundTest, BeepSoundsOnlyForUpperCaseY) {
  for (uint8_t setting : {uint8_t{'N'}, uint8_t{'y'}, uint8_t{0}, uint8_t{'Y'}}) {
    live_config.sound = setting;
    uint64_t before = backend.clock_us();
    beep_error();
    uint64_t took = backend.clock_us() - before;
    if (setting == 'Y') {
      ASSERT_EQ(backend.beeps().size(), 1u);
      EXPECT_EQ(backend.beeps()[0], 1193180u / 3409u);
      EXPECT_EQ(pc::port_in(0x61) & 0x03, 0) << "speaker left on";
      EXPECT_GT(took, 54'000u);   // more than one tick
      EXPECT_LE(took, 110'000u);  // at most two
    } else {
      EXPECT_TRUE(backend.beeps().empty()) << "setting " << int{setting};
      EXPECT_EQ(took, 0u);
    }
  }
  live_config.sound = 0;
}

// With more keys already waiting the beep sounds but does not hold the
// program up: a burst of refused keys is worked off at once, no key lost.
TEST_F(SoundTest, BeepIsCutShortWhileKeysWait) {
  live_config.sound = 'Y';
  backend.push_keys({'x', 'y'});
  const uint64_t before = backend.clock_us();
  beep_error();
  EXPECT_EQ(backend.clock_us() - before, 0u);
  EXPECT_EQ(backend.beeps().size(), 1u);
  EXPECT_EQ(pc::port_in(0x61) & 0x03, 0) << "speaker left on";
  EXPECT_EQ(backend.keys_left(), 2u);
  live_config.sound = 0;
}

TEST_F(SoundTest, DelayTicksWaitsMoreThanNTicksBySleeping) {
  for (uint16_t n : std::array<uint16_t, 4>{0, 1, 10, 50}) {
    uint32_t start = pc::bios_tick_count();
    int presents_before = backend.presents();
    delay_ticks(n);
    uint32_t elapsed = pc::bios_tick_count() - start;
    EXPECT_GT(elapsed, n);
    EXPECT_LE(elapsed, n + 1u);
    // Each wait goes through the clock's sleep, one tick at a time.
    EXPECT_GE(backend.presents() - presents_before, static_cast<int>(n) + 1);
  }
}

TEST_F(SoundTest, DelayOfTheLargestCountStillEnds) {
  uint32_t start = pc::bios_tick_count();
  delay_ticks(65535);
  EXPECT_EQ(pc::bios_tick_count() - start, 65536u);
}

}  // namespace
