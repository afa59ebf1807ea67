// Cursor primitives on the headless machine: shapes by video mode, enabling
// and restoring, and the position on page zero.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "support/headless.h"

namespace {

using testsupport::HeadlessTest;

class CursorTest : public HeadlessTest {};

TEST_F(CursorTest, CursorShapesFollowTheVideoMode) {
  struct Case {
    bool color;
    void (*shape)();
    int16_t start;
    int16_t end;
  };
  // Color mode expects block 0-7 and normal 6-7; monochrome expects 0-13 and 12-13.
  const std::array cases{Case{true, &cursor_block, 0, 7}, Case{true, &cursor_normal, 6, 7},
                         Case{false, &cursor_block, 0, 13}, Case{false, &cursor_normal, 12, 13}};
  for (const Case& c : cases) {
    backend.set_color(c.color);
    pc::attach(backend);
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

TEST_F(CursorTest, CursorEnableKeepsShapeAndLeavesStateAlone) {
  cursor_block();
  show_cursor(1);
  // Hiding sets 0x20 in the hardware start line but leaves the end line and cursor_state.visible
  // as they were.
  cursor_enable(0);
  EXPECT_EQ(pc::bios_read_cursor(0).start, 0x20);
  EXPECT_EQ(pc::bios_read_cursor(0).end, 7);
  EXPECT_EQ(cursor_state.visible, 1);

  show_cursor(0);
  EXPECT_EQ(cursor_state.visible, 0);
  cursor_normal();  // a new shape makes the hardware cursor visible again ...
  EXPECT_EQ(pc::bios_read_cursor(0).start, 6);
  EXPECT_EQ(cursor_state.visible, 0);  // ... while the record still says hidden
  // Any nonzero argument, here 5, shows the cursor.
  cursor_enable(5);
  EXPECT_EQ(pc::bios_read_cursor(0).start, 6);
}

TEST_F(CursorTest, RestoreCursorChoosesBetweenTheTwoShapes) {
  struct Case {
    CursorState saved;
    uint8_t hw_start;  // hide bit included
    uint8_t hw_end;
    int16_t visible;
  };
  // Saved fields are visible, start and end. Only visible 0 hides; 5 and -1 count as shown. By the
  // rows, {1,3,13} and {1,5,7} restore block 0-7, while {1,0,0} and {-1,12,13} restore normal 6-7.
  constexpr std::array cases{
      Case{{1, 0, 7}, 0, 7, 1},    Case{{1, 6, 7}, 6, 7, 1},  Case{{1, 0, 0}, 6, 7, 1},    Case{{5, 6, 7}, 6, 7, 1},
      Case{{0, 0, 7}, 0x20, 7, 0}, Case{{1, 3, 13}, 0, 7, 1}, Case{{-1, 12, 13}, 6, 7, 1}, Case{{1, 5, 7}, 0, 7, 1},
  };
  for (const Case& c : cases) {
    restore_cursor(c.saved);
    pc::CursorInfo hw = pc::bios_read_cursor(0);
    EXPECT_EQ(hw.start, c.hw_start) << c.saved.start_line << "-" << c.saved.end_line;
    EXPECT_EQ(hw.end, c.hw_end);
    EXPECT_EQ(cursor_state.visible, c.visible);
    // The record keeps the start line with the hide bit masked off, so a hardware 0x20 reads back
    // as 0.
    EXPECT_EQ(cursor_state.start_line, c.hw_start & 0x1F);
    EXPECT_EQ(cursor_state.end_line, c.hw_end);
  }
  // The loop's last case left a visible block cursor, which save_cursor copies out.
  CursorState copy{};
  save_cursor(copy);
  EXPECT_EQ(copy.visible, 1);
  EXPECT_EQ(copy.start_line, 0);
  EXPECT_EQ(copy.end_line, 7);
}

TEST_F(CursorTest, CursorPositionOnPageZero) {
  set_cursor_pos(24, 79, 0);
  EXPECT_EQ(cursor_row(), 24);
  EXPECT_EQ(cursor_column(), 79);
}

}  // namespace
