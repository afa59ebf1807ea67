// Keyboard, speaker, clock, cursor and video-memory primitives on the
// headless machine.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "state/config_record.h"
#include "support/headless.h"

namespace {

using testsupport::cell_at;
using testsupport::HeadlessTest;
using testsupport::row_text;

// Tests reach the fake machine through the backend that HeadlessTest provides: its key and mouse
// queues, clock, presents count and tone log.
class PrimitivesTest : public HeadlessTest {};

// ---- Keyboard ----

std::vector<uint16_t> keys_seen_in_help;
// The help_open value seen from inside the handler, so a test can check it was 1 while help ran.
std::vector<uint16_t> help_open_in_help;

// Stands in for the help viewer: records help_open and takes exactly two keys through read_key,
// leaving the rest queued for the caller.
void fake_help() {
  help_open_in_help.push_back(help_open);
  // The viewer reads its own keys; an F1 inside it must come back as a key.
  keys_seen_in_help.push_back(read_key());
  keys_seen_in_help.push_back(read_key());
}

// Trace with the queue F1, F1, Esc, x: the first F1 sets help_open to 1 and calls fake_help, whose
// read_key gets the second F1 back as a key and then Esc; afterwards help_open is 0 again and the
// outer read_key goes on to x.
TEST_F(PrimitivesTest, F1OpensHelpOnceAndIsNeverReturnedToTheScreen) {
  keys_seen_in_help.clear();
  help_open_in_help.clear();
  set_context_help_handler(&fake_help);
  backend.push_keys({keycode::f1, keycode::f1, keycode::esc, 'x'});
  EXPECT_EQ(read_key(), 'x');
  EXPECT_EQ(help_open_in_help, std::vector<uint16_t>{1});
  EXPECT_EQ(keys_seen_in_help, (std::vector<uint16_t>{keycode::f1, keycode::esc}));
  EXPECT_EQ(help_open, 0);
}

// No handler is set here, so both F1 presses are dropped and read_key returns Down; keys_left of 0
// shows nothing was put back.
TEST_F(PrimitivesTest, F1WithoutHelpHandlerIsSwallowed) {
  backend.push_keys({keycode::f1, keycode::f1, keycode::down});
  EXPECT_EQ(read_key(), keycode::down);
  EXPECT_EQ(backend.keys_left(), 0u);
}

// Each pushed word has the scan code in the high byte and the character in the low byte. A nonzero
// low byte is returned alone (0x1E61 gives 'a', raised to 'A'; 0x1C0D gives 0x0D, which must equal
// keycode::enter), a zero one keeps the whole word (0x6100, 0x3B00). Only a to z are raised: '`'
// and '{' lie just outside that range.
TEST_F(PrimitivesTest, KeyCodesAndUpperCasing) {
  struct Case {
    uint16_t pushed;
    uint16_t upper;
  };
  // The BIOS word carries the scan code too; only keys without a character keep it.
  constexpr std::array cases{
      Case{'q', 'Q'},       Case{'a', 'A'},          Case{'z', 'Z'},         Case{'`', '`'},
      Case{'{', '{'},       Case{130, 130},          Case{'Q', 'Q'},         Case{keycode::home, keycode::home},
      Case{0x6100, 0x6100}, Case{0x1E61, 'A'},       Case{0x1C0D, keycode::enter}, Case{0x3B00, 0x3B00},
  };
  help_open = 1;  // lets F1 through as a plain key
  for (const Case& c : cases) {
    backend.push_key(c.pushed);
    EXPECT_EQ(read_key_upper(), c.upper) << "pushed " << std::hex << c.pushed;
  }
}

// A screen that answers the mouse gets keys as read_key_upper gives them
// (F1 runs the help, letters in upper case) and mouse events between them.
TEST_F(PrimitivesTest, ReadInputGivesKeysAsReadKeyUpperAndMouseEventsBetween) {
  keys_seen_in_help.clear();
  help_open_in_help.clear();
  set_context_help_handler(&fake_help);
  // One click is queued before the keys and one after; read_input_upper must hand them out in that
  // order.
  const pc::MouseEvent click{pc::MouseAction::press, pc::MouseButton::left, 1, 2};
  backend.push_mouse(click);
  backend.push_keys({keycode::f1, 'q', keycode::esc, 0x1E61});
  backend.push_mouse(click);
  EXPECT_EQ(read_input_upper(), pc::InputEvent::of_mouse(click));
  // read_input_upper took F1 and ran fake_help, which read 'q' and Esc itself through read_key, so
  // 'q' is never raised; it then returned 0x1E61 as 'A'.
  EXPECT_EQ(read_input_upper(), pc::InputEvent::of_key('A')) << "F1 ran the help, which took q and Esc";
  EXPECT_EQ(keys_seen_in_help, (std::vector<uint16_t>{'q', keycode::esc}));
  EXPECT_EQ(read_input_upper(), pc::InputEvent::of_mouse(click));
}

// key_waiting only peeks: two calls in a row both see the key, and only bios_read_key removes it,
// unchanged.
TEST_F(PrimitivesTest, KeyWaitingLeavesTheKeyInTheBuffer) {
  EXPECT_EQ(key_waiting(), 0);
  backend.push_key('k');
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(bios_read_key(), 'k');
  EXPECT_EQ(key_waiting(), 0);
}

// ---- Speaker and clock ----

TEST_F(PrimitivesTest, SpeakerToneProgramsTheTimerOnly) {
  // heard is what the backend logs, 1193180 divided by the divisor written. 350 Hz gives divisor
  // 3409 and 1193180 / 3409 = 350 again. 10 Hz would need 119318, beyond 16 bits, so it falls to
  // 65536 and 18 Hz; 19 Hz needs 62798, which fits.
  struct Case {
    uint16_t frequency;
    uint32_t heard;
  };
  // 0 and frequencies below 19 Hz fall back to the timer's lowest tone.
  constexpr std::array cases{Case{350, 1193180 / 3409}, Case{1000, 1193180 / 1193}, Case{0, 1193180 / 65536},
                             Case{10, 1193180 / 65536}, Case{19, 19}};
  // speaker_tone must leave the low two bits of port 0x61 clear; the loop pulses them itself, and
  // each pulse logs one tone at the divisor just set.
  for (const Case& c : cases) {
    speaker_tone(c.frequency);
    EXPECT_EQ(pc::port_in(0x61) & 0x03, 0);
    pc::port_out(0x61, 0x03);
    pc::port_out(0x61, 0x00);
  }
  ASSERT_EQ(backend.beeps().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(backend.beeps()[i], cases[i].heard) << cases[i].frequency;
}

// Only an exact 'Y' sounds. The log is never cleared between settings, so 'Y' runs last for the
// size check of 1 to hold; the tone lasts more than one tick and at most two.
TEST_F(PrimitivesTest, BeepSoundsOnlyForUpperCaseY) {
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
TEST_F(PrimitivesTest, BeepIsCutShortWhileKeysWait) {
  // With keys queued the tone is still logged and the speaker turned off, but the clock does not
  // move and neither key is taken.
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

// delay_ticks(n) ends exactly n + 1 ticks later, so n = 0 still waits one tick; at least n + 1
// presents show each tick was slept through.
TEST_F(PrimitivesTest, DelayTicksWaitsMoreThanNTicksBySleeping) {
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

// 65535 is the largest 16-bit count; the wait ends after 65536 ticks, so n + 1 does not wrap to
// zero.
TEST_F(PrimitivesTest, DelayOfTheLargestCountStillEnds) {
  uint32_t start = pc::bios_tick_count();
  delay_ticks(65535);
  EXPECT_EQ(pc::bios_tick_count() - start, 65536u);
}

// ---- Cursor ----

TEST_F(PrimitivesTest, CursorShapesFollowTheVideoMode) {
  // Block is 0 to 7 on color and 0 to 13 on monochrome, normal 6 to 7 and 12 to 13; the record
  // must match the hardware.
  struct Case {
    bool color;
    void (*shape)();
    int16_t start;
    int16_t end;
  };
  const std::array cases{Case{true, &cursor_block, 0, 7}, Case{true, &cursor_normal, 6, 7},
                         Case{false, &cursor_block, 0, 13}, Case{false, &cursor_normal, 12, 13}};
  for (const Case& c : cases) {
    backend.set_color(c.color);
    pc::attach(backend);
    // Each case starts hidden with an odd shape, so the checks prove the shape call sets both
    // lines and clears the 0x20 hide bit.
    pc::bios_set_cursor_shape(0x20 | 3, 4);  // hidden, odd shape
    c.shape();
    pc::CursorInfo hw = pc::bios_read_cursor(0);
    EXPECT_EQ(hw.start, c.start) << "programming a shape shows the cursor";
    EXPECT_EQ(hw.end, c.end);
    EXPECT_EQ(cursor_state.start_line, c.start);
    EXPECT_EQ(cursor_state.end_line, c.end);
    EXPECT_EQ(is_color_display(), c.color ? 1 : 0);
  }
}

// cursor_enable(0) sets 0x20 on the hardware start line, keeps end 7, and leaves
// cursor_state.visible at 1; only show_cursor changes the record.
TEST_F(PrimitivesTest, CursorEnableKeepsShapeAndLeavesStateAlone) {
  cursor_block();
  show_cursor(1);
  cursor_enable(0);
  EXPECT_EQ(pc::bios_read_cursor(0).start, 0x20);
  EXPECT_EQ(pc::bios_read_cursor(0).end, 7);
  EXPECT_EQ(cursor_state.visible, 1);

  show_cursor(0);
  EXPECT_EQ(cursor_state.visible, 0);
  cursor_normal();  // a new shape makes the hardware cursor visible again ...
  EXPECT_EQ(pc::bios_read_cursor(0).start, 6);
  EXPECT_EQ(cursor_state.visible, 0);  // ... while the record still says hidden
  cursor_enable(5);
  EXPECT_EQ(pc::bios_read_cursor(0).start, 6);
}

// Records are {visible, start_line, end_line}. Spans of one or two lines (6–7, 12–13, 0–0) come
// back as normal 6–7, wider ones (0–7, 3–13, 5–7) as block 0–7. Any nonzero visible (5, -1) is
// stored as 1; 0 sets the hide bit. The record's start is the hardware one masked with 0x1F.
TEST_F(PrimitivesTest, RestoreCursorChoosesBetweenTheTwoShapes) {
  struct Case {
    CursorState saved;
    uint8_t hw_start;  // hide bit included
    uint8_t hw_end;
    int16_t visible;
  };
  constexpr std::array cases{
      Case{{1, 0, 7}, 0, 7, 1},           Case{{1, 6, 7}, 6, 7, 1},  Case{{1, 0, 0}, 6, 7, 1},
      Case{{5, 6, 7}, 6, 7, 1},           Case{{0, 0, 7}, 0x20, 7, 0}, Case{{1, 3, 13}, 0, 7, 1},
      Case{{-1, 12, 13}, 6, 7, 1},        Case{{1, 5, 7}, 0, 7, 1},
  };
  for (const Case& c : cases) {
    restore_cursor(c.saved);
    pc::CursorInfo hw = pc::bios_read_cursor(0);
    EXPECT_EQ(hw.start, c.hw_start) << c.saved.start_line << "-" << c.saved.end_line;
    EXPECT_EQ(hw.end, c.hw_end);
    EXPECT_EQ(cursor_state.visible, c.visible);
    EXPECT_EQ(cursor_state.start_line, c.hw_start & 0x1F);
    EXPECT_EQ(cursor_state.end_line, c.hw_end);
  }
  // save_cursor copies what the last case left, {1, 5, 7} restored as a visible block.
  CursorState copy{};
  save_cursor(copy);
  EXPECT_EQ(copy.visible, 1);
  EXPECT_EQ(copy.start_line, 0);
  EXPECT_EQ(copy.end_line, 7);
}

TEST_F(PrimitivesTest, CursorPositionOnPageZero) {
  set_cursor_pos(24, 79, 0);
  EXPECT_EQ(cursor_row(), 24);
  EXPECT_EQ(cursor_column(), 79);
}

// ---- Video memory ----

TEST_F(PrimitivesTest, VideoInitSwitchesNonTextModesTo80Columns) {
  // Each mode is switched to 2, and every field of sc is overwritten, junk included: offset 0,
  // attribute 7, color segment and port.
  for (uint8_t mode : std::array<uint8_t, 4>{0, 1, 4, 6}) {
    pc::bios_set_video_mode(mode);
    ScreenCursor sc{1, 2, 3, 4, 5};
    video_init(sc);
    EXPECT_EQ(pc::bios_get_video_mode().mode, 2) << int{mode};
    EXPECT_EQ(sc.columns, 80);
    EXPECT_EQ(sc.segment, pc::kColorSegment);
    EXPECT_EQ(sc.status_port, pc::kColorStatusPort);
    EXPECT_EQ(sc.offset, 0);
    EXPECT_EQ(sc.attribute, 7);
  }
}

// Text modes 2, 3 and 7 are kept; a cell and cursor set beforehand survive, and only segment and
// port follow the display.
TEST_F(PrimitivesTest, VideoInitLeavesTextModesAndTheScreenAlone) {
  struct Case {
    bool color;
    uint8_t mode;
    uint16_t segment;
    uint16_t port;
  };
  constexpr std::array cases{Case{true, 3, 0xB800, 0x3DA}, Case{true, 2, 0xB800, 0x3DA},
                             Case{false, 7, 0xB000, 0x3BA}};
  for (const Case& c : cases) {
    backend.set_color(c.color);
    pc::attach(backend);
    if (pc::bios_get_video_mode().mode != c.mode) pc::bios_set_video_mode(c.mode);
    pc::poke_cell(pc::kColorSegment, (5 * 80 + 7) * 2, 0x1E41);
    pc::bios_set_cursor_pos(5, 7, 0);
    ScreenCursor sc{};
    video_init(sc);
    EXPECT_EQ(pc::bios_get_video_mode().mode, c.mode);
    EXPECT_EQ(cell_at(5, 7), 0x1E41);
    EXPECT_EQ(cursor_row(), 5);
    EXPECT_EQ(sc.segment, c.segment);
    EXPECT_EQ(sc.status_port, c.port);
    EXPECT_EQ(sc.columns, 80);
  }
}

// The offset counts bytes, two per cell: (3 * 80 + 77) * 2 = 634. Memory is linear, so "ABCDE"
// from column 77 puts D and E at the start of row 4.
TEST_F(PrimitivesTest, PutsWritesCellsAndWrapsToTheNextScreenRow) {
  ScreenCursor sc{};
  video_init(sc);
  vid_goto(3, 77, sc);
  EXPECT_EQ(sc.offset, (3 * 80 + 77) * 2);
  vid_puts("", sc);
  EXPECT_EQ(sc.offset, (3 * 80 + 77) * 2);
  EXPECT_EQ(cell_at(3, 77), 0x0720);
  vid_set_attr(0x1F4E, sc);  // only the low byte counts
  vid_puts("ABCDE", sc);
  EXPECT_EQ(row_text(3, 77, 3), "ABC");
  EXPECT_EQ(row_text(4, 0, 2), "DE");
  EXPECT_EQ(cell_at(4, 1), 0x4E45);
  EXPECT_EQ(sc.offset, (4 * 80 + 2) * 2);
  // The byte 201 (0xC9) is written as is, with the attribute already set.
  vid_putc(201, sc);
  EXPECT_EQ(cell_at(4, 2), 0x4EC9);
}

// vid_fill(3, 4, ...) fills 3 rows of 4 cells from the offset, rows 2 to 4 by columns 10 to 13,
// without moving the offset.
TEST_F(PrimitivesTest, RectangleFillAndCopiesLeaveTheOffset) {
  ScreenCursor sc{};
  video_init(sc);
  vid_goto(2, 10, sc);
  vid_fill(3, 4, 0x2F2A, sc);
  EXPECT_EQ(sc.offset, (2 * 80 + 10) * 2);
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      bool inside = row >= 2 && row <= 4 && column >= 10 && column <= 13;
      ASSERT_EQ(cell_at(row, column), inside ? 0x2F2A : 0x0720) << row << "," << column;
    }

  std::array<uint16_t, 6> pattern{0x1141, 0x1242, 0x1343, 0x1444, 0x1545, 0x1646};
  vid_goto(10, 40, sc);
  // Row-major: the first 3 pattern cells go to row 10, the next 3 to row 11.
  vid_write_block(2, 3, pattern, sc);
  EXPECT_EQ(sc.offset, (10 * 80 + 40) * 2);
  EXPECT_EQ(row_text(10, 40, 3), "ABC");
  EXPECT_EQ(row_text(11, 40, 3), "DEF");
  EXPECT_EQ(cell_at(11, 42), 0x1646);
  EXPECT_EQ(cell_at(10, 43), 0x0720);

  std::array<uint16_t, 8> back{};
  vid_goto(10, 39, sc);
  // Starting at column 39, each row read begins with the untouched blank there.
  vid_read_block(2, 4, back, sc);
  EXPECT_EQ(back, (std::array<uint16_t, 8>{0x0720, 0x1141, 0x1242, 0x1343, 0x0720, 0x1444, 0x1545, 0x1646}));
  EXPECT_EQ(sc.offset, (10 * 80 + 39) * 2);
}

}  // namespace
