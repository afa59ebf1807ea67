// Text output into windows: on screen at the active window's cursor, and off
// screen into a window's content buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "support/headless.h"

namespace {

using testsupport::attr_at;
using testsupport::cell_at;
using testsupport::char_at;
using testsupport::HeadlessTest;
using testsupport::row_text;

// kBlank is a space in the text attribute, what cleared and scrolled-in interior cells hold.
constexpr uint16_t kText = 0x1F;
constexpr uint16_t kFrame = 0x1B;
constexpr uint16_t kBlank = 0x1F20;

// Row-major snapshot, index row * 80 + column, for proving an operation left the screen unchanged.
std::vector<uint16_t> screen_cells() {
  std::vector<uint16_t> cells;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) cells.push_back(cell_at(row, column));
  return cells;
}

class WindowOutputTest : public HeadlessTest {
 protected:
  // Full-screen window: 23 interior rows of 78 columns at screen (1, 1).
  void open_full() {
    // win_open draws the window and makes it the one win_printf and win_putc write to.
    ASSERT_EQ(win_create(full, WINDOW_PLAIN, 0, 0, 24, 79, kText, FRAME_DOUBLE, kFrame), 0);
    win_open(full);
  }
  // A small window whose interior cells on screen say where they are:
  // character 'A' + row, attribute = column.
  void open_marked(int top, int left, int bottom, int right) {
    ASSERT_EQ(win_create(small, WINDOW_PLAIN, top, left, bottom, right, kText, FRAME_DOUBLE, kFrame), 0);
    win_open(small);
    for (int row = top + 1; row < bottom; ++row)
      for (int column = left + 1; column < right; ++column) {
        vid_goto(row, column, screen_cursor);
        // Written through vid_* rather than window output, so neither the window's cursor nor its
        // content buffer changes.
        vid_set_attr(static_cast<uint16_t>(column - left - 1), screen_cursor);
        vid_putc(static_cast<uint8_t>('A' + row - top - 1), screen_cursor);
      }
  }
  // Expected cell for an interior position; marked(1, 0) is 'B' (0x42) with attribute 0.
  uint16_t marked(int interior_row, int interior_column) const {
    return static_cast<uint16_t>(interior_column << 8 | ('A' + interior_row));
  }
  void expect_cursor(const TextWindow& window, int row, int column) {
    EXPECT_EQ(window.cursor_row, row);
    EXPECT_EQ(window.cursor_column, column);
  }
  // Window cursor is interior-relative, so the screen position adds the origin plus one for the
  // frame.
  void expect_hardware_cursor(const TextWindow& window) {
    EXPECT_EQ(cursor_row(), window.top + window.cursor_row + 1);
    EXPECT_EQ(cursor_column(), window.left + window.cursor_column + 1);
  }

  TextWindow full;
  TextWindow small;
};

// Wrapping is eager: the 78th character moves the cursor to (1, 0) at once. On the last row, "y"
// in its last column scrolls straight away, so the z row lands on screen row 22, "above" on 21,
// and the cursor stays at (22, 0).
TEST_F(WindowOutputTest, WrappingIsEagerAndTheLastRowScrollsAtOnce) {
  open_full();
  const std::string line(78, 'x');
  ASSERT_EQ(win_printf("%s", line.c_str()), 0);
  EXPECT_EQ(row_text(1, 1, 78), line);
  expect_cursor(full, 1, 0);
  expect_hardware_cursor(full);

  win_goto(&full, 21, 0);
  win_printf("above");
  win_goto(&full, 22, 0);
  win_printf("%.77sy", std::string(77, 'z').c_str());
  expect_cursor(full, 22, 0);
  expect_hardware_cursor(full);
  EXPECT_EQ(row_text(22, 1, 78), std::string(77, 'z') + "y");  // moved up one row
  EXPECT_EQ(row_text(21, 1, 5), "above");
  for (int column = 1; column < 79; ++column) EXPECT_EQ(cell_at(23, column), kBlank) << column;
  EXPECT_EQ(row_text(1, 1, 78), std::string(78, ' '));  // the first row scrolled away
  EXPECT_EQ(char_at(24, 1), 0xCD);                      // the frame stays
}

// Interior rows 3 to 7, columns 11 to 29. A line feed above the last row only moves the cursor; on
// the last row it scrolls, so interior row 1 ('B') reaches row 0 and the new last row is blank.
TEST_F(WindowOutputTest, LineFeedMovesDownAndScrollsOnlyOnTheLastRow) {
  open_marked(2, 10, 8, 30);  // 5 x 19 interior
  const auto before = screen_cells();
  win_goto(&small, 2, 7);
  win_putc('\n');
  expect_cursor(small, 3, 0);
  expect_hardware_cursor(small);
  EXPECT_EQ(screen_cells(), before);

  win_goto(&small, 4, 7);
  win_putc('\n');
  expect_cursor(small, 4, 0);
  EXPECT_EQ(cell_at(3, 11), marked(1, 0));
  EXPECT_EQ(cell_at(6, 29), marked(4, 18));
  EXPECT_EQ(cell_at(7, 11), kBlank);
  EXPECT_EQ(cell_at(8, 10), make_cell(kFrame, 0xC8));
}

// A tab always writes eight blanks, not up to a stop: from column 75 of 78 that is three here and
// five on the next row, ending at (5, 5).
TEST_F(WindowOutputTest, TabWritesEightBlanksAcrossTheRowEnd) {
  open_full();
  win_goto(&full, 4, 75);
  win_putc_color(0x4E, '\t');
  expect_cursor(full, 5, 5);
  expect_hardware_cursor(full);
  for (int column = 76; column <= 78; ++column) EXPECT_EQ(cell_at(5, column), 0x4E20) << column;
  for (int column = 1; column <= 5; ++column) EXPECT_EQ(cell_at(6, column), 0x4E20) << column;
  EXPECT_EQ(cell_at(6, 6), kBlank);

  win_goto(&full, 0, 0);
  win_printf("a\tb");
  EXPECT_EQ(row_text(1, 1, 10), "a        b");
  // win_printf uses the window's text attribute.
  EXPECT_EQ(attr_at(1, 3), kText);
}

// Backspace at column 0 goes to the last column of the row above, or of the same row on row 0;
// nothing is erased on screen or in the buffer.
TEST_F(WindowOutputTest, BackspaceMovesBackWithoutErasing) {
  open_marked(2, 10, 8, 30);  // 5 x 19 interior
  const auto before = screen_cells();
  struct Case {
    int row, column, want_row, want_column;
  };
  constexpr std::array cases{Case{3, 0, 2, 18}, Case{0, 0, 0, 18}, Case{2, 5, 2, 4}, Case{4, 18, 4, 17}};
  for (const Case& c : cases) {
    win_goto(&small, c.row, c.column);
    win_putc('\b');
    expect_cursor(small, c.want_row, c.want_column);
    expect_hardware_cursor(small);
    // The content buffer's cursor walks the same way.
    win_goto(&small, c.row, c.column);
    // win_buf_putc moves the same cursor fields.
    win_buf_putc(small, 0x70, '\b');
    expect_cursor(small, c.want_row, c.want_column);
  }
  EXPECT_EQ(screen_cells(), before);
  EXPECT_TRUE(std::all_of(small.content.begin(), small.content.end(), [](uint16_t cell) { return cell == kBlank; }));
}

// NUL neither writes nor moves; '\r' is stored as a cell and advances the cursor like any
// character.
TEST_F(WindowOutputTest, CarriageReturnIsAGlyphAndNulWritesNothing) {
  open_full();
  win_goto(&full, 3, 3);
  win_putc(0);
  expect_cursor(full, 3, 3);
  EXPECT_EQ(cell_at(4, 4), kBlank);
  win_printf("a\rb");
  EXPECT_EQ(row_text(4, 4, 3), "a\rb");
  expect_cursor(full, 3, 6);
}

// Closing the only window leaves none active: every call returns -1 and nothing changes.
TEST_F(WindowOutputTest, WithoutAnActiveWindowNothingIsWritten) {
  ASSERT_EQ(win_create(full, WINDOW_PLAIN, 0, 0, 24, 79, kText, FRAME_DOUBLE, kFrame), 0);
  win_open(full);
  win_close(full);
  const auto before = screen_cells();
  EXPECT_EQ(win_printf("%s", "text"), -1);
  EXPECT_EQ(win_printf_color(0x4F, "%d", 5), -1);
  EXPECT_EQ(win_putc('x'), -1);
  EXPECT_EQ(win_putc_color(0x4F, 'x'), -1);
  EXPECT_EQ(win_clear(), -1);
  EXPECT_EQ(win_scroll(SCROLL_UP), -1);
  EXPECT_EQ(screen_cells(), before);
  expect_cursor(full, 0, 0);
}

TEST_F(WindowOutputTest, FormattingFollowsPrintfAndCutsAt199Characters) {
  open_full();
  win_printf_color(0x2A, "[%-6s|%5u|%02x|%c|%lu|%d]", "ab", 42u, 10u, 'Q', 4000000000ul, -7);
  // The formatted text is 33 characters; the 4 trailing blanks show nothing more was written.
  EXPECT_EQ(row_text(1, 1, 37), "[ab    |   42|0a|Q|4000000000|-7]    ");
  EXPECT_EQ(attr_at(1, 1), 0x2A);

  win_goto(&full, 5, 0);
  const std::string text(250, 'k');
  // Only 199 characters are written: 78 on row 5, 78 on row 6, 43 on row 7.
  win_printf("%s", text.c_str());
  // 199 characters: two full rows of 78 and 43 on the third.
  expect_cursor(full, 7, 43);
  EXPECT_EQ(char_at(8, 43), 'k');
  EXPECT_EQ(cell_at(8, 44), kBlank);
}

// Text written before win_open goes to the content buffer; text written on screen does not.
// win_clear blanks the interior and homes the cursor, the frame stays; win_refresh redraws from
// the buffer.
TEST_F(WindowOutputTest, ClearBlanksTheScreenButRefreshShowsTheContentAgain) {
  ASSERT_EQ(win_create(full, WINDOW_PLAIN, 0, 0, 24, 79, kText, FRAME_DOUBLE, kFrame), 0);
  win_printf_attr(full, 0x30, "page text");
  win_open(full);
  win_goto(&full, 10, 10);
  win_printf_color(0x4F, "on screen");
  ASSERT_EQ(win_clear(), 0);
  for (int row = 1; row < 24; ++row)
    for (int column = 1; column < 79; ++column) ASSERT_EQ(cell_at(row, column), kBlank);
  expect_cursor(full, 0, 0);
  expect_hardware_cursor(full);
  EXPECT_EQ(char_at(0, 0), 0xC9);

  ASSERT_EQ(win_refresh(), 0);
  EXPECT_EQ(row_text(1, 1, 9), "page text");
  EXPECT_EQ(attr_at(1, 1), 0x30);
  EXPECT_EQ(cell_at(11, 11), kBlank);  // on-screen text never reached the content buffer
}

// Content is interior-sized and row-major: 4 rows of 34, so content[34] is row 1, column 0 ('n').
// Output to a window that is closed, or open but not active, reaches only the buffer and leaves
// the hardware cursor alone.
TEST_F(WindowOutputTest, ContentOutputReachesTheScreenOnlyWhenTheWindowShowsIt) {
  TextWindow below;
  ASSERT_EQ(win_create(below, WINDOW_PLAIN, 0, 0, 24, 79, 0x07, FRAME_DOUBLE, 0x07), 0);
  win_open(below);
  ASSERT_EQ(win_create(small, WINDOW_PLAIN, 5, 5, 10, 40, kText, FRAME_DOUBLE, kFrame), 0);
  set_cursor_pos(2, 2, 0);
  const auto before = screen_cells();
  win_printf_attr(small, 0x5E, "Line %d\nnext", 1);
  EXPECT_EQ(screen_cells(), before);  // closed: nothing on screen ...
  expect_cursor(small, 1, 4);
  EXPECT_EQ(cursor_row(), 2);  // ... and the hardware cursor stays
  EXPECT_EQ(small.content[0], 0x5E4C);
  EXPECT_EQ(small.content[34], 0x5E6E);

  win_open(small);
  EXPECT_EQ(row_text(6, 6, 6), "Line 1");
  EXPECT_EQ(row_text(7, 6, 4), "next");
  EXPECT_EQ(attr_at(7, 6), 0x5E);
  expect_hardware_cursor(small);

  // Open but not active: still only the buffer.
  win_select(&below);
  set_cursor_pos(3, 3, 0);
  const auto shown = screen_cells();
  win_printf_attr(small, 0x5E, "!");
  EXPECT_EQ(screen_cells(), shown);
  EXPECT_EQ(cursor_row(), 3);
  EXPECT_EQ(small.content[34 + 4], 0x5E21);

  // On-screen text is gone after closing and opening again; content text stays.
  win_select(&small);
  win_goto(&small, 3, 0);
  win_printf("temporary");
  win_close(small);
  // Reopening redraws from the buffer, so "temporary" is gone and "next!" shows.
  win_open(small);
  EXPECT_EQ(row_text(9, 6, 9), std::string(9, ' '));
  EXPECT_EQ(row_text(7, 6, 5), "next!");
}

TEST_F(WindowOutputTest, ScrollsBlankInTheirOwnAttributes) {
  // Content buffer: the new last row takes the attribute being written.
  ASSERT_EQ(win_create(small, WINDOW_PLAIN, 5, 5, 9, 15, kText, FRAME_DOUBLE, kFrame), 0);  // 3 x 9
  // Interior 3 by 9. The '\n' after "three" on the last row scrolls the buffer: "two" to row 0,
  // "three" to row 1, and row 2 (cells 18–26) blank in 0x4C.
  win_printf_attr(small, 0x21, "one\ntwo\nthree");
  win_printf_attr(small, 0x4C, "\n");
  expect_cursor(small, 2, 0);
  EXPECT_EQ(small.content[0], 0x2174);  // "two" moved to the top row
  EXPECT_EQ(small.content[9], 0x2174);  // "three"
  for (size_t i = 18; i < 27; ++i) EXPECT_EQ(small.content[i], 0x4C20) << i;
  // Nine letters fill the last row and wrap eagerly, scrolling again so 'a' lands in row 1.
  win_printf_attr(small, 0x4C, "%s", "abcdefghi");  // the last column of the last row scrolls at once
  expect_cursor(small, 2, 0);
  EXPECT_EQ(small.content[9], 0x4C61);

  // Screen: a scroll blanks in the window's text attribute whatever the text's.
  open_full();
  win_goto(&full, 22, 0);
  win_printf_color(0x4C, "%s", std::string(78, 'w').c_str());
  EXPECT_EQ(row_text(22, 1, 78), std::string(78, 'w'));
  EXPECT_EQ(attr_at(22, 1), 0x4C);
  for (int column = 1; column < 79; ++column) EXPECT_EQ(cell_at(23, column), kBlank) << column;
}

// Interior (r, c) must hold the mark from (r - d_row, c - d_column), or blank if that lies
// outside. Direction 9 is none of the four: it still returns 0 and moves nothing.
TEST_F(WindowOutputTest, ScrollMovesTheInteriorOneStepInEachDirection) {
  struct Case {
    int direction;
    int d_row;  // where the cell of interior (r, c) goes
    int d_column;
  };
  constexpr std::array cases{Case{SCROLL_UP, -1, 0}, Case{SCROLL_DOWN, 1, 0}, Case{SCROLL_LEFT, 0, -1},
                             Case{SCROLL_RIGHT, 0, 1}, Case{9, 0, 0}};
  for (const Case& c : cases) {
    pc::attach(backend);
    // Fresh state each case, so one direction's result cannot leak into the next.
    testsupport::reset_program_state();
    open_marked(3, 20, 14, 61);  // 10 x 40 interior
    win_goto(&small, 4, 7);
    const auto outside = screen_cells();
    ASSERT_EQ(win_scroll(c.direction), 0);
    SCOPED_TRACE("direction " + std::to_string(c.direction));
    for (int r = 0; r < 10; ++r)
      for (int col = 0; col < 40; ++col) {
        int from_r = r - c.d_row;
        int from_c = col - c.d_column;
        uint16_t want = (from_r < 0 || from_r >= 10 || from_c < 0 || from_c >= 40) ? kBlank : marked(from_r, from_c);
        ASSERT_EQ(cell_at(3 + 1 + r, 20 + 1 + col), want) << r << "," << col;
      }
    expect_cursor(small, 4, 7);
    for (int row = 0; row < 25; ++row)  // frame and surroundings untouched
      for (int column = 0; column < 80; ++column)
        if (row <= 3 || row >= 14 || column <= 20 || column >= 61) {
          ASSERT_EQ(cell_at(row, column), outside[static_cast<size_t>(row * 80 + column)]);
        }
    win_close(small);
    win_destroy(small);
  }
}

TEST_F(WindowOutputTest, ScrollOfASingleRowOrColumnBlanksIt) {
  // Scrolling a single row down moves it out and leaves one blank row.
  open_marked(3, 20, 5, 30);  // one row of 9
  ASSERT_EQ(win_scroll(SCROLL_DOWN), 0);
  for (int column = 21; column < 30; ++column) EXPECT_EQ(cell_at(4, column), kBlank);
  win_close(small);
  win_destroy(small);

  open_marked(3, 20, 9, 22);  // five rows of one column
  ASSERT_EQ(win_scroll(SCROLL_RIGHT), 0);
  for (int row = 4; row < 9; ++row) EXPECT_EQ(cell_at(row, 21), kBlank);
  // Frame cells on both sides of the one column are unchanged.
  EXPECT_EQ(char_at(4, 20), 0xBA);
  EXPECT_EQ(char_at(4, 22), 0xBA);

  // Sideways on a single row still moves the row.
  win_close(small);
  win_destroy(small);
  open_marked(3, 20, 5, 30);
  // Shifted left one: column 0 gets column 1's mark and the last column is blank.
  ASSERT_EQ(win_scroll(SCROLL_LEFT), 0);
  EXPECT_EQ(cell_at(4, 21), marked(0, 1));
  EXPECT_EQ(cell_at(4, 29), kBlank);
}

}  // namespace
