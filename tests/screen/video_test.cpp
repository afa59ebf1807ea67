// Video-memory primitives on the headless machine: the start-up mode, cell
// writes and rectangle fills and copies.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/video.h"
#include "support/headless.h"

namespace {

using testsupport::cell_at;
using testsupport::HeadlessTest;
using testsupport::row_text;

class VideoTest : public HeadlessTest {};

// Every one of these modes ends in mode 2, with all fields of sc rewritten.
TEST_F(VideoTest, VideoInitSwitchesNonTextModesTo80Columns) {
  for (uint8_t mode : std::array<uint8_t, 4>{0, 1, 4, 6}) {
    pc::bios_set_video_mode(mode);
    // Nonzero junk in every field, so each expectation proves video_init wrote it.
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

// Modes 2, 3 and 7 are kept; the cell and cursor set before video_init survive, and segment and
// port follow the display.
TEST_F(VideoTest, VideoInitLeavesTextModesAndTheScreenAlone) {
  struct Case {
    bool color;
    uint8_t mode;
    uint16_t segment;
    uint16_t port;
  };
  constexpr std::array cases{Case{true, 3, 0xB800, 0x3DA}, Case{true, 2, 0xB800, 0x3DA}, Case{false, 7, 0xB000, 0x3BA}};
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

TEST_F(VideoTest, PutsWritesCellsAndWrapsToTheNextScreenRow) {
  ScreenCursor sc{};
  video_init(sc);
  // Offset in bytes, two per cell: (3 * 80 + 77) * 2 = 634; the empty string leaves it there.
  vid_goto(3, 77, sc);
  EXPECT_EQ(sc.offset, (3 * 80 + 77) * 2);
  vid_puts("", sc);
  EXPECT_EQ(sc.offset, (3 * 80 + 77) * 2);
  EXPECT_EQ(cell_at(3, 77), 0x0720);
  vid_set_attr(0x1F4E, sc);  // only the low byte counts
  // Memory is linear: A, B, C fill columns 77 to 79 and D, E start row 4, with attribute 0x4E.
  vid_puts("ABCDE", sc);
  EXPECT_EQ(row_text(3, 77, 3), "ABC");
  EXPECT_EQ(row_text(4, 0, 2), "DE");
  EXPECT_EQ(cell_at(4, 1), 0x4E45);
  EXPECT_EQ(sc.offset, (4 * 80 + 2) * 2);
  // Byte 201 (0xC9) is written as is at the offset vid_puts left.
  vid_putc(201, sc);
  EXPECT_EQ(cell_at(4, 2), 0x4EC9);
}

TEST_F(VideoTest, RectangleFillAndCopiesLeaveTheOffset) {
  ScreenCursor sc{};
  video_init(sc);
  vid_goto(2, 10, sc);
  // Fills 3 rows of 4 cells (rows 2–4, columns 10–13) and leaves the offset; every other cell
  // keeps the blank 0x0720.
  vid_fill(3, 4, 0x2F2A, sc);
  EXPECT_EQ(sc.offset, (2 * 80 + 10) * 2);
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      bool inside = row >= 2 && row <= 4 && column >= 10 && column <= 13;
      ASSERT_EQ(cell_at(row, column), inside ? 0x2F2A : 0x0720) << row << "," << column;
    }

  std::array<uint16_t, 6> pattern{0x1141, 0x1242, 0x1343, 0x1444, 0x1545, 0x1646};
  vid_goto(10, 40, sc);
  // Row-major: pattern cells 0–2 go to row 10, 3–5 to row 11.
  vid_write_block(2, 3, pattern, sc);
  EXPECT_EQ(sc.offset, (10 * 80 + 40) * 2);
  EXPECT_EQ(row_text(10, 40, 3), "ABC");
  EXPECT_EQ(row_text(11, 40, 3), "DEF");
  EXPECT_EQ(cell_at(11, 42), 0x1646);
  EXPECT_EQ(cell_at(10, 43), 0x0720);

  std::array<uint16_t, 8> back{};
  vid_goto(10, 39, sc);
  // From column 39 each row read starts with the blank there, then the three written cells.
  vid_read_block(2, 4, back, sc);
  EXPECT_EQ(back, (std::array<uint16_t, 8>{0x0720, 0x1141, 0x1242, 0x1343, 0x0720, 0x1444, 0x1545, 0x1646}));
  EXPECT_EQ(sc.offset, (10 * 80 + 39) * 2);
}

}  // namespace
