/*
 * Tests the emulated PC's ports, BIOS services, tick clock, screen presentation and input against
 * the headless backend of the HeadlessTest fixture. Each test calls pc:: functions and reads their
 * effects back from that backend: beeps, a simulated clock that sleep_us advances, presented
 * frames and the keys left in its script.
 */
#include <gtest/gtest.h>

#include "platform/pc/pc.h"
#include "support/headless.h"

namespace {

using testsupport::HeadlessTest;

class PcTest : public HeadlessTest {};

TEST_F(PcTest, SpeakerRingsOnceWhenGateOpensWithToneProgrammed) {
  // 0xB6 on the timer command port 0x43 sets channel 2 to take a low then a high byte on port
  // 0x42; setting the low two bits of port 0x61 opens the speaker gate.
  pc::port_out(0x43, 0xB6);
  pc::port_out(0x42, 3409 & 0xFF);
  pc::port_out(0x42, 3409 >> 8);
  pc::port_out(0x61, static_cast<uint8_t>(pc::port_in(0x61) | 0x03));
  pc::port_out(0x61, static_cast<uint8_t>(pc::port_in(0x61) | 0x03));  // already open: no second ring
  pc::port_out(0x61, static_cast<uint8_t>(pc::port_in(0x61) & 0xFC));
  ASSERT_EQ(backend.beeps().size(), 1u);
  // The tone is the timer input divided by the divisor: 1193180 / 3409 = 350.
  EXPECT_EQ(backend.beeps()[0], 1193180u / 3409u);
}

TEST_F(PcTest, TickCountFollowsTheClockAndWaitingSleeps) {
  uint32_t start = pc::bios_tick_count();
  uint64_t before = backend.clock_us();
  pc::wait_next_tick();
  EXPECT_EQ(pc::bios_tick_count(), start + 1);
  // A tick lasts about 55 ms (1/18.2 s), so waiting for the next one advances the clock by less
  // than 56,000 µs.
  EXPECT_LT(backend.clock_us() - before, 56'000u);
  backend.sleep_us(1'000'000);  // one second is about 18.2 ticks
  // 18.2 ticks in one second truncate to 18 whole ticks.
  EXPECT_EQ(pc::bios_tick_count(), start + 1 + 18);
}

TEST_F(PcTest, VideoModeAndEquipmentWordAgree) {
  EXPECT_EQ(pc::bios_get_video_mode().mode, 3);
  // Bits 4 and 5 of the equipment word give the starting video: 0x20 for 80-column colour and 0x30
  // for monochrome, matching modes 3 and 7.
  EXPECT_EQ(pc::bios_equipment_word() & 0x30, 0x20);
  backend.set_color(false);
  // Attaching again makes the backend's monochrome setting take effect.
  pc::attach(backend);
  EXPECT_EQ(pc::bios_get_video_mode().mode, 7);
  EXPECT_EQ(pc::bios_equipment_word() & 0x30, 0x30);
}

TEST_F(PcTest, BiosScrollUpAndBlankWholeArea) {
  pc::poke_cell(pc::kColorSegment, (1 * 80 + 1) * 2, 0x1E41);
  // Scrolls a three-by-three rectangle at the top left up one line in attribute 0x17, so row 1's
  // cell moves to row 0 and the freed bottom row becomes 0x1720.
  pc::bios_scroll(0, 1, 0x17, 0, 0, 2, 2);
  EXPECT_EQ(testsupport::cell_at(0, 1), 0x1E41);
  EXPECT_EQ(testsupport::cell_at(2, 1), 0x1720);
  // A line count of 0 blanks the whole rectangle.
  pc::bios_scroll(0, 0, 0x47, 0, 0, 2, 2);
  EXPECT_EQ(testsupport::cell_at(0, 1), 0x4720);
  EXPECT_EQ(testsupport::cell_at(0, 3), 0x0720);  // outside the rectangle
}

TEST_F(PcTest, LongOutputIsPresentedAboutThirtyTimesASecondNotPerCell) {
  const int before = backend.presents();
  for (uint32_t i = 0; i < 4000; ++i) pc::poke_cell(pc::kColorSegment, (i % 2000) * 2, 0x0741);
  // Presentation follows the simulated clock, so 4000 writes with no time passing present nothing.
  EXPECT_EQ(backend.presents(), before) << "no time passed: nothing to show yet";
  for (uint32_t ms = 0; ms < 1000; ++ms) {
    pc::poke_cell(pc::kColorSegment, (ms % 2000) * 2, 0x0742);
    backend.sleep_us(1000);
  }
  const int in_one_second = backend.presents() - before;
  // One second of writes, each followed by a 1 ms sleep, gives 25 to 31 presents, about one per 33
  // ms.
  EXPECT_GE(in_one_second, 25);
  EXPECT_LE(in_one_second, 31);
  EXPECT_EQ(backend.last_frame().cells[0], 0x0742);
}

TEST_F(PcTest, WaitingForKeyPresentsAndFailsClearlyWhenScriptEnds) {
  backend.push_key('a');
  pc::poke_cell(pc::kColorSegment, 0, 0x0758);
  // Waiting for a key presents first, so the frame shows the cell written just before.
  EXPECT_EQ(pc::bios_keyboard_read(), 'a');
  EXPECT_EQ(backend.last_frame().cells[0], 0x0758);
  // Once the script's keys are used up, a read throws KeysExhausted instead of blocking.
  EXPECT_THROW(pc::bios_keyboard_read(), pc::KeysExhausted);
}

// The keyboard services pass over mouse events, so a screen that reads keys
// never sees one; read_input gives keys and mouse events in the order they came.
TEST_F(PcTest, KeyServicesPassOverMouseEventsAndReadInputKeepsTheOrder) {
  const pc::MouseEvent click{pc::MouseAction::press, pc::MouseButton::left, 3, 4};
  const pc::MouseEvent wheel{pc::MouseAction::wheel_down, pc::MouseButton::none, 0, 0};
  backend.push_mouse(click);
  backend.push_key('a');
  backend.push_mouse(wheel);
  EXPECT_TRUE(pc::bios_keyboard_ready());
  EXPECT_EQ(pc::bios_keyboard_read(), 'a');
  // The wheel event after the key is passed over, so no key is ready.
  EXPECT_FALSE(pc::bios_keyboard_ready()) << "the wheel after the key is no key";
  EXPECT_EQ(backend.keys_left(), 0u);

  backend.push_mouse(click);
  backend.push_key('b');
  backend.push_mouse(wheel);
  EXPECT_EQ(pc::read_input(), pc::InputEvent::of_mouse(click));
  EXPECT_EQ(pc::read_input(), pc::InputEvent::of_key('b'));
  EXPECT_EQ(pc::read_input(), pc::InputEvent::of_mouse(wheel));

  backend.push_mouse(click);
  EXPECT_THROW(pc::bios_keyboard_read(), pc::KeysExhausted) << "a mouse event is never taken for a key";
}

}  // namespace
