// The window manager: creating, opening with each effect, closing, titles,
// the window cursor, and the screen context around pop-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/video.h"
#include "screen/window.h"
#include "support/headless.h"
#include "support/screen_snapshot.h"

namespace {

using testsupport::attr_at;
using testsupport::cell_at;
using testsupport::char_at;
using testsupport::HeadlessTest;
using testsupport::row_text;

using testsupport::fill_screen_with_pattern;
using testsupport::Screen;
using testsupport::snapshot;

constexpr uint16_t kText = 0x1E;   // yellow on blue
constexpr uint16_t kFrame = 0x1B;  // light cyan on blue

// Content cells that say where they belong: letters by row, attribute by column.
void fill_content(TextWindow& window) {
  const int width = window_width(window);
  for (size_t i = 0; i < window.content.size(); ++i) {
    int row = static_cast<int>(i) / width;
    int column = static_cast<int>(i) % width;
    // Each cell packs an attribute in the high byte (0x10 with the column mod 16 in its low
    // nibble) and a letter in the low byte that cycles with row plus column, so a cell shown one
    // row or one column off never matches. For example, row 1, column 2 gives attribute 0x12 and
    // letter 'a' + 3 = 'd', which is 0x1264.
    window.content[i] = static_cast<uint16_t>((0x10 | column % 16) << 8 | ('a' + (row + column) % 26));
  }
}

// The frame's corners as inclusive screen coordinates: top,left is the top-left corner cell and
// bottom,right the bottom-right one.
struct Rect {
  int top, left, bottom, right;
};

// Cells of a frame line that a title covers.
struct TitleSpan {
  // The row of -1 matches no screen row, so with the default span no cell counts as covered by a
  // title.
  int row = -1, column = 0, length = 0;
};

// The frame outline, drawn as one would expect it, checked cell by cell
// (outside the title).
void expect_frame(const Screen& screen, Rect r, std::string_view frame, uint16_t attribute, TitleSpan title = {}) {
  // The screen is a flat row-major array of 80 cells per row.
  auto at = [&](int row, int column) { return screen[static_cast<size_t>(row * 80 + column)]; };
  // The frame string is read by position: 0 to 3 are the top-left, top-right, bottom-left and
  // bottom-right corners, 4 is the horizontal edge and 5 the vertical one.
  auto cell = [&](size_t which) { return make_cell(attribute, static_cast<uint8_t>(frame[which])); };
  EXPECT_EQ(at(r.top, r.left), cell(0)) << r.top << "," << r.left;
  EXPECT_EQ(at(r.top, r.right), cell(1));
  EXPECT_EQ(at(r.bottom, r.left), cell(2));
  EXPECT_EQ(at(r.bottom, r.right), cell(3));
  auto titled = [&](int row, int column) {
    // The span is half-open: it covers title.column up to, but not including, title.column +
    // length.
    return row == title.row && column >= title.column && column < title.column + title.length;
  };
  // Corners are skipped here because they were checked above; title cells are skipped because the
  // title replaces the edge there.
  for (int column = r.left + 1; column < r.right; ++column) {
    for (int row : {r.top, r.bottom}) {
      if (!titled(row, column)) {
        EXPECT_EQ(at(row, column), cell(4)) << row << "," << column;
      }
    }
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    EXPECT_EQ(at(row, r.left), cell(5)) << row << "," << r.left;
    EXPECT_EQ(at(row, r.right), cell(5)) << row << "," << r.right;
  }
}

// The interior of the window at screen rows/columns inside `r` shows its content.
void expect_content_inside(const Screen& screen, const TextWindow& window, Rect r) {
  const int width = window_width(window);
  for (int row = r.top + 1; row < r.bottom; ++row)
    for (int column = r.left + 1; column < r.right; ++column) {
      // The index is taken from the window's own interior origin, not from r. A smaller r, as in
      // the explode steps, therefore shows the content clipped at its final place rather than
      // shifted.
      auto index = static_cast<size_t>((row - window.top - 1) * width + (column - window.left - 1));
      ASSERT_EQ(screen[static_cast<size_t>(row * 80 + column)], window.content[index]) << row << "," << column;
    }
}

// The tests use the fixture's `backend`, which can record each drawn frame.
class WindowTest : public HeadlessTest {};

TEST_F(WindowTest, CreateAllocatesBlankContentAndChecksTheModeOnlyForTheFirstWindow) {
  pc::bios_set_video_mode(1);
  TextWindow full;
  ASSERT_EQ(win_create(full, WINDOW_PLAIN, 0, 0, 24, 79, kText, FRAME_DOUBLE, kFrame), 0);
  EXPECT_EQ(pc::bios_get_video_mode().mode, 2);
  EXPECT_EQ(screen_cursor.columns, 80);
  EXPECT_EQ(window_count, 1);
  EXPECT_EQ(full.mark, VALID_WINDOW);
  EXPECT_EQ(full.state, WINDOW_CLOSED);
  // saved holds a whole 80 by 25 screen, 2000 cells of 2 bytes. content holds only the interior:
  // 23 rows by 78 columns is 1794 cells, or 3588 bytes.
  EXPECT_EQ(full.saved.size() * 2, 4000u);
  EXPECT_EQ(full.content.size() * 2, 3588u);
  // A blank interior is kText in the high byte with a space in the low byte.
  EXPECT_TRUE(std::all_of(full.content.begin(), full.content.end(), [](uint16_t c) { return c == 0x1E20; }));
  EXPECT_EQ(std::string(full.frame), FRAME_DOUBLE);
  // The cursor is packed with the row in the high byte and the column in the low byte, and it
  // starts at the interior's 0,0.
  EXPECT_EQ(win_get_cursor(full), 0);

  pc::bios_set_video_mode(1);  // a window exists: the mode is not looked at again
  TextWindow second;
  ASSERT_EQ(win_create(second, WINDOW_PLAIN, 5, 5, 10, 30, kText, FRAME_DOUBLE, kFrame), 0);
  // The mode stays 1 because window_count was already nonzero, so win_create skipped the mode
  // check.
  EXPECT_EQ(pc::bios_get_video_mode().mode, 1);
  EXPECT_EQ(window_count, 2);

  win_destroy(second);
  win_destroy(full);
  EXPECT_EQ(window_count, 0);
  // Destroying clears the mark, so later calls treat the record as not a window.
  EXPECT_NE(full.mark, VALID_WINDOW);
  TextWindow third;
  ASSERT_EQ(win_create(third, WINDOW_PLAIN, 5, 5, 10, 30, kText, FRAME_DOUBLE, kFrame), 0);
  EXPECT_EQ(pc::bios_get_video_mode().mode, 2);
}

TEST_F(WindowTest, PlainOpenDrawsAndCloseRestoresEveryCell) {
  fill_screen_with_pattern();
  const Screen before = snapshot();
  TextWindow window;
  ASSERT_EQ(win_create(window, WINDOW_PLAIN, 4, 10, 12, 50, kText, FRAME_DOUBLE, kFrame), 0);
  fill_content(window);
  win_set_title(window, TITLE_TOP_LEFT, "\x10 Box \x11");
  win_goto(&window, 2, 3);

  EXPECT_EQ(win_open(window), &window);
  EXPECT_EQ(active_window, &window);
  EXPECT_EQ(window.state, WINDOW_OPEN);
  const Screen open = snapshot();
  expect_frame(open, {4, 10, 12, 50}, FRAME_DOUBLE, kFrame, {4, 12, 7});
  expect_content_inside(open, window, {4, 10, 12, 50});
  EXPECT_EQ(row_text(4, 12, 7), "\x10 Box \x11");
  EXPECT_EQ(attr_at(4, 12), kFrame);
  // The interior starts one cell inside the frame: frame top 4 plus cursor row 2 plus 1 gives row
  // 7.
  EXPECT_EQ(cursor_row(), 4 + 2 + 1);
  EXPECT_EQ(cursor_column(), 10 + 3 + 1);
  // Any cell outside the inclusive rectangle 4,10 to 12,50 must still equal the patterned screen
  // taken before opening.
  for (int row = 0; row < 25; ++row)  // nothing outside the window changes
    for (int column = 0; column < 80; ++column)
      if (row < 4 || row > 12 || column < 10 || column > 50) {
        ASSERT_EQ(cell_at(row, column), before[static_cast<size_t>(row * 80 + column)]);
      }

  win_close(window);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(active_window, nullptr);
  EXPECT_EQ(window.state, WINDOW_CLOSED);
  win_close(window);  // closing a closed window is ignored
  EXPECT_EQ(snapshot(), before);

  // The content, title and stored cursor survive closing, so reopening draws exactly the same
  // picture.
  EXPECT_EQ(win_open(window), &window);  // and it opens again as before
  EXPECT_EQ(snapshot(), open);
}

TEST_F(WindowTest, ClosingAPopUpRestoresTheWindowBelowWithAttributes) {
  fill_screen_with_pattern();
  const Screen empty = snapshot();
  TextWindow below;
  TextWindow popup;
  ASSERT_EQ(win_create(below, WINDOW_PLAIN, 2, 2, 20, 60, 0x70, FRAME_DOUBLE, 0x74), 0);
  // The pop-up overlaps the lower window and reaches past its right edge, so closing it must
  // restore cells from both the window and the bare screen.
  ASSERT_EQ(win_create(popup, WINDOW_PLAIN, 10, 30, 15, 75, 0x4F, FRAME_PANEL, 0x4E), 0);
  fill_content(below);
  win_set_title(below, TITLE_TOP_CENTER, "Below");
  win_set_title(popup, TITLE_BOTTOM_RIGHT, "Popup");
  win_open(below);
  const Screen with_below = snapshot();

  // Opening an open window changes nothing and answers the active window.
  EXPECT_EQ(win_open(popup), &popup);
  const Screen with_popup = snapshot();
  // Opening an already-open window answers active_window, here the pop-up, and not the window
  // passed in.
  EXPECT_EQ(win_open(below), &popup);
  EXPECT_EQ(active_window, &popup);
  EXPECT_EQ(snapshot(), with_popup);

  win_close(popup);
  // The pop-up saved the screen as it was when it opened, so closing it brings back the lower
  // window's cells with their attributes.
  EXPECT_EQ(snapshot(), with_below);
  EXPECT_EQ(active_window, nullptr);  // nothing becomes active by itself
  win_close(below);
  EXPECT_EQ(snapshot(), empty);
}

TEST_F(WindowTest, RecordsThatAreNotWindowsAreLeftAlone) {
  fill_screen_with_pattern();
  TextWindow shown;
  ASSERT_EQ(win_create(shown, WINDOW_PLAIN, 1, 1, 5, 20, kText, FRAME_DOUBLE, kFrame), 0);
  win_open(shown);
  const Screen with_shown = snapshot();

  // This record never went through win_create. Each call below must leave it, the window count,
  // the screen and the active window alone: win_open answers the active window and win_set_title
  // answers -1.
  TextWindow never_created;
  EXPECT_EQ(win_open(never_created), &shown);
  EXPECT_EQ(win_set_title(never_created, TITLE_TOP_LEFT, "x"), -1);
  win_close(never_created);
  win_destroy(never_created);
  EXPECT_EQ(window_count, 1);
  EXPECT_EQ(snapshot(), with_shown);
  EXPECT_EQ(active_window, &shown);

  // Destroying leaves the screen and the state alone; the record stops being a window.
  win_destroy(shown);
  // Destroying the active window clears active_window without closing it: the state stays open and
  // the screen keeps its picture.
  EXPECT_EQ(active_window, nullptr);
  EXPECT_EQ(window_count, 0);
  EXPECT_EQ(shown.state, WINDOW_OPEN);
  EXPECT_EQ(snapshot(), with_shown);
  // A second destroy of the same record does not lower the count again.
  win_destroy(shown);
  EXPECT_EQ(window_count, 0);
  // The record is no longer a window and nothing is active, so win_open answers nullptr.
  EXPECT_EQ(win_open(shown), nullptr);
  win_close(shown);
  EXPECT_EQ(snapshot(), with_shown);
}

TEST_F(WindowTest, GotoClampsIntoTheInteriorAndMovesTheCursorOnlyWhenActive) {
  TextWindow window;  // 5 interior rows, 10 interior columns
  ASSERT_EQ(win_create(window, WINDOW_PLAIN, 3, 20, 9, 31, kText, FRAME_DOUBLE, kFrame), 0);
  struct Case {
    int row, column;
    int8_t want_row, want_column;
  };
  // The expectations read row and column as signed bytes: 255 is -1 and 128 is -128, both clamped
  // to 0, while 127 clamps to the last row, 4. Values above the interior go to row 4 or column 9,
  // and values below 0 go to 0.
  constexpr std::array cases{Case{30, 2, 4, 2},    Case{-1, 3, 0, 3}, Case{255, 255, 0, 0},
                             Case{4, 9, 4, 9},     Case{5, 10, 4, 9}, Case{2, -100, 2, 0},
                             Case{127, 127, 4, 9}, Case{0, 0, 0, 0},  Case{128, 300, 0, 9}};
  // The BIOS cursor is parked at row 24 so that any movement caused by goto on an inactive window
  // would show.
  set_cursor_pos(24, 0, 0);
  for (const Case& c : cases) {  // not active: the position is only stored
    win_goto(&window, c.row, c.column);
    EXPECT_EQ(window.cursor_row, c.want_row) << c.row;
    EXPECT_EQ(window.cursor_column, c.want_column) << c.column;
    EXPECT_EQ(cursor_row(), 24);
  }
  win_goto(&window, 1, 2);
  win_open(window);
  // Opening moves the cursor to the stored 1,2, which on screen is row 3 + 1 + 1 = 5 and column 20
  // + 2 + 1 = 23.
  EXPECT_EQ(cursor_row(), 3 + 1 + 1);
  EXPECT_EQ(cursor_column(), 20 + 2 + 1);
  for (const Case& c : cases) {
    win_goto(&window, c.row, c.column);
    EXPECT_EQ(cursor_row(), 3 + c.want_row + 1);
    EXPECT_EQ(cursor_column(), 20 + c.want_column + 1);
    EXPECT_EQ(win_get_cursor(window), c.want_row << 8 | c.want_column);
  }
  // A null window is ignored; the test only needs this call to return.
  win_goto(nullptr, 1, 1);  // no window: nothing happens
}

TEST_F(WindowTest, SelectMakesOnlyOpenWindowsActive) {
  TextWindow a;
  TextWindow b;
  TextWindow closed;
  ASSERT_EQ(win_create(a, WINDOW_PLAIN, 0, 0, 10, 40, kText, FRAME_DOUBLE, kFrame), 0);
  ASSERT_EQ(win_create(b, WINDOW_PLAIN, 12, 0, 20, 40, kText, FRAME_DOUBLE, kFrame), 0);
  ASSERT_EQ(win_create(closed, WINDOW_PLAIN, 2, 50, 8, 70, kText, FRAME_DOUBLE, kFrame), 0);
  // With nothing active, the null query answers nullptr.
  EXPECT_EQ(win_select(nullptr), nullptr);
  win_goto(&a, 3, 4);
  win_open(a);
  win_open(b);
  EXPECT_EQ(win_select(nullptr), &b);  // a query
  // A closed window cannot be selected, so b stays active and is answered.
  EXPECT_EQ(win_select(&closed), &b);
  EXPECT_EQ(active_window, &b);
  // b's stored cursor is 0,0, which puts the screen cursor at row 12 + 0 + 1 = 13.
  EXPECT_EQ(cursor_row(), 13);
  EXPECT_EQ(win_select(&a), &a);
  EXPECT_EQ(active_window, &a);
  // Selecting moves the screen cursor to a's stored 3,4, which is row 0 + 3 + 1 and column 0 + 4 +
  // 1.
  EXPECT_EQ(cursor_row(), 4);
  EXPECT_EQ(cursor_column(), 5);
}

TEST_F(WindowTest, TitlePlacement) {
  struct Case {
    uint8_t placement;
    int left, right;
    int row;  // 0 top, 1 bottom
    int column;
  };
  // An 8-character title; halving truncates.
  constexpr std::array cases{
      Case{TITLE_TOP_CENTER, 0, 79, 0, 35},
      Case{TITLE_TOP_RIGHT, 20, 60, 0, 51},
      Case{TITLE_TOP_LEFT, 7, 60, 0, 9},
      Case{4, 7, 60, 0, 9},
      Case{9, 7, 60, 0, 9},
      Case{TITLE_BOTTOM_CENTER, 10, 31, 1, 16},
      Case{TITLE_BOTTOM_RIGHT, 10, 31, 1, 22},
      Case{TITLE_TOP_CENTER, 10, 15, 0, 8},
  };
  // Centre placement starts at (left + right) / 2 - 4: for 0 to 79 that is 39 - 4 = 35, and for 10
  // to 31 it is 20 - 4 = 16. Right placement starts at right - 9, and left placement, as with the
  // unlisted values 4 and 9, at left + 2. For 10 to 15 the title starts at 8, left of the frame.
  for (const Case& c : cases) {
    pc::attach(backend);
    TextWindow window;
    ASSERT_EQ(win_create(window, WINDOW_PLAIN, 5, c.left, 15, c.right, kText, FRAME_DOUBLE, kFrame), 0);
    ASSERT_EQ(win_set_title(window, c.placement, "12345678"), 0);
    win_open(window);
    const int row = c.row == 0 ? 5 : 15;
    EXPECT_EQ(row_text(row, c.column, 8), "12345678") << int{c.placement} << " " << c.left << "-" << c.right;
    EXPECT_EQ(attr_at(row, c.column + 7), kFrame);
    // The cell after the title is not '8', which shows that exactly 8 cells were written.
    EXPECT_NE(char_at(row, c.column + 8), '8');
    win_close(window);
    win_destroy(window);
  }
}

TEST_F(WindowTest, SetTitleRedrawsAnActiveWindowAndWaitsForTheNextOpeningOtherwise) {
  TextWindow window;
  ASSERT_EQ(win_create(window, WINDOW_PLAIN, 2, 10, 8, 50, kText, FRAME_DOUBLE, kFrame), 0);
  EXPECT_EQ(draw_title(), -2);
  win_open(window);
  EXPECT_EQ(draw_title(), -1);
  std::string source = "A much longer title";
  ASSERT_EQ(win_set_title(window, TITLE_TOP_LEFT, source), 0);
  // Changing the caller's string after the call must not change what is drawn.
  source = "changed";  // the window keeps its own copy
  EXPECT_EQ(row_text(2, 12, 19), "A much longer title");

  ASSERT_EQ(win_set_title(window, TITLE_TOP_LEFT, "Short"), 0);
  EXPECT_EQ(row_text(2, 12, 5), "Short");
  // The shorter title's redraw puts the frame line back over the old title's tail, from 12 + 5 =
  // 17 up to the corner at 50.
  for (int column = 17; column < 50; ++column) EXPECT_EQ(cell_at(2, column), make_cell(kFrame, 0xCD)) << column;

  // Closed: nothing drawn until it opens again.
  win_close(window);
  const Screen closed = snapshot();
  ASSERT_EQ(win_set_title(window, TITLE_TOP_CENTER, "Next"), 0);
  EXPECT_EQ(snapshot(), closed);
  win_open(window);
  // A centred 4-character title starts at (10 + 50) / 2 - 2 = 28.
  EXPECT_EQ(row_text(2, 28, 4), "Next");
  EXPECT_EQ(char_at(2, 12), 0xCD);
}

TEST_F(WindowTest, ExplodeOfAFullScreenWindowGrowsInFourteenSteps) {
  TextWindow window;
  ASSERT_EQ(win_create(window, WINDOW_EXPLODE, 0, 0, 24, 79, kText, FRAME_DOUBLE, kFrame), 0);
  fill_content(window);
  win_set_title(window, TITLE_TOP_CENTER, "Help");
  backend.record_frames(true);
  win_open(window);
  const auto& frames = backend.frames();
  ASSERT_EQ(frames.size(), 14u);
  for (int step = 0; step < 14; ++step) {
    // The first step is rows 10 to 13 and columns 35 to 42. Each step adds one row and three
    // columns on every side, clamped to the screen. The right edge first reaches 79 at step 13 (42
    // + 39 = 81), which is why there are 14 frames.
    Rect r{std::max(10 - step, 0), std::max(35 - 3 * step, 0), std::min(13 + step, 24), std::min(42 + 3 * step, 79)};
    SCOPED_TRACE("step " + std::to_string(step));
    const Screen shown = snapshot(frames[static_cast<size_t>(step)]);
    expect_frame(shown, r, FRAME_DOUBLE, kFrame);
    expect_content_inside(shown, window, r);
    if (r.top > 0) {
      // The cell just above the growing frame still holds the initial screen.
      EXPECT_EQ(shown[static_cast<size_t>((r.top - 1) * 80 + 40)], 0x0720);  // still the old screen
    }
  }
  expect_frame(snapshot(), {0, 0, 24, 79}, FRAME_DOUBLE, kFrame, {0, 37, 4});
  EXPECT_EQ(row_text(0, 37, 4), "Help");  // (0 + 79) / 2 - 4 / 2
}

TEST_F(WindowTest, RollDownUnrollsOneRowPerStepWithContentOneRowBehind) {
  fill_screen_with_pattern();
  const Screen before = snapshot();
  TextWindow window;  // 5 interior rows
  ASSERT_EQ(win_create(window, WINDOW_ROLL_DOWN, 6, 10, 12, 30, kText, FRAME_DOUBLE, kFrame), 0);
  fill_content(window);
  backend.record_frames(true);
  win_open(window);
  const auto& frames = backend.frames();
  ASSERT_EQ(frames.size(), 5u);
  auto at = [&](size_t frame, int row, int column) {
    return frames[frame].cells[static_cast<size_t>(row * 80 + column)];
  };
  // First step: a three-row frame whose bottom corners are already sides.
  EXPECT_EQ(at(0, 6, 10), make_cell(kFrame, 0xC9));
  EXPECT_EQ(at(0, 8, 10), make_cell(kFrame, 0xBA));
  EXPECT_EQ(at(0, 8, 30), make_cell(kFrame, 0xBA));
  EXPECT_EQ(at(0, 8, 11), make_cell(kFrame, 0xCD));
  EXPECT_EQ(at(0, 7, 11), window.content[0]);
  for (size_t step = 1; step < 5; ++step) {
    const int side = 8 + static_cast<int>(step);
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_EQ(at(step, side, 10), make_cell(kFrame, 0xBA));
    EXPECT_EQ(at(step, side, 30), make_cell(kFrame, 0xBA));
    // With 19 interior columns, content row s starts at index s * 19. At step s, row 8 + s gets
    // its two sides while its interior still shows the old screen, the row above shows content row
    // s, and the row below is untouched.
    EXPECT_EQ(at(step, side - 1, 11), window.content[step * 19]);  // content one row behind
    EXPECT_EQ(at(step, side, 11), before[static_cast<size_t>(side * 80 + 11)]);
    if (side + 1 <= 12) {
      EXPECT_EQ(at(step, side + 1, 10), before[static_cast<size_t>((side + 1) * 80 + 10)]);
    }
  }
  expect_frame(snapshot(), {6, 10, 12, 30}, FRAME_DOUBLE, kFrame);
  expect_content_inside(snapshot(), window, {6, 10, 12, 30});
}

// Every opening effect ends with the same picture as the plain one, also for
// windows too small or too narrow for the effect's steps.
TEST_F(WindowTest, EveryEffectEndsWithThePlainPicture) {
  // The list includes a window with a single interior cell, narrow and flat ones, the full screen,
  // and ones touching the screen's edges.
  constexpr std::array rects{Rect{0, 0, 24, 79}, Rect{3, 5, 5, 7},    Rect{3, 5, 10, 7},
                             Rect{3, 5, 10, 8},  Rect{3, 5, 10, 9},   Rect{2, 1, 4, 60},
                             Rect{7, 3, 20, 12}, Rect{1, 40, 22, 78}, Rect{10, 70, 13, 79}};
  for (const Rect& r : rects) {
    // The pictures are indexed by the style value itself, so each of the three styles must be
    // below 3.
    Screen pictures[3];
    for (uint8_t style : {WINDOW_EXPLODE, WINDOW_ROLL_DOWN, WINDOW_PLAIN}) {
      pc::attach(backend);
      fill_screen_with_pattern();
      TextWindow window;
      ASSERT_EQ(win_create(window, style, r.top, r.left, r.bottom, r.right, kText, FRAME_PULLDOWN, kFrame), 0);
      fill_content(window);
      win_set_title(window, TITLE_TOP_LEFT, "T");
      const Screen before = snapshot();
      win_open(window);
      pictures[style] = snapshot();
      win_close(window);
      // Closing restores the screen whichever effect opened the window.
      EXPECT_EQ(snapshot(), before);
      win_destroy(window);
    }
    SCOPED_TRACE(std::to_string(r.top) + "," + std::to_string(r.left) + "-" + std::to_string(r.bottom) + "," +
                 std::to_string(r.right));
    EXPECT_EQ(pictures[WINDOW_EXPLODE], pictures[WINDOW_PLAIN]);
    EXPECT_EQ(pictures[WINDOW_ROLL_DOWN], pictures[WINDOW_PLAIN]);
  }
}

TEST_F(WindowTest, AnUnknownStyleOpensWithoutDrawing) {
  fill_screen_with_pattern();
  const Screen before = snapshot();
  TextWindow window;
  // Style 7 is none of the three effects.
  ASSERT_EQ(win_create(window, 7, 3, 3, 9, 40, kText, FRAME_DOUBLE, kFrame), 0);
  win_set_title(window, TITLE_TOP_LEFT, "Hidden");
  win_goto(&window, 1, 1);
  EXPECT_EQ(win_open(window), &window);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(active_window, &window);
  // The window still becomes active, and the cursor goes to row 3 + 1 + 1 = 5 even though nothing
  // is drawn.
  EXPECT_EQ(cursor_row(), 5);
  EXPECT_EQ(win_refresh(), 0);  // the content still shows on request
  // Interior cell 0,0 is at screen 4,4, and it now shows the blank content cell.
  EXPECT_EQ(cell_at(4, 4), make_cell(kText, ' '));
}

TEST_F(WindowTest, RefreshShowsTheContentBufferOfTheActiveWindow) {
  // With no active window, refresh answers -1.
  EXPECT_EQ(win_refresh(), -1);
  TextWindow window;
  ASSERT_EQ(win_create(window, WINDOW_PLAIN, 1, 1, 6, 20, kText, FRAME_DOUBLE, kFrame), 0);
  win_open(window);
  fill_content(window);
  // Filling the content buffer after opening does not change the screen until a refresh.
  EXPECT_EQ(cell_at(2, 2), make_cell(kText, ' '));
  win_goto(&window, 2, 5);
  set_cursor_pos(0, 0, 0);
  EXPECT_EQ(win_refresh(), 0);
  expect_content_inside(snapshot(), window, {1, 1, 6, 20});
  expect_frame(snapshot(), {1, 1, 6, 20}, FRAME_DOUBLE, kFrame);
  // Refresh also puts the cursor back to the window's stored 2,5, overriding the 0,0 set above:
  // row 1 + 2 + 1 and column 1 + 5 + 1.
  EXPECT_EQ(cursor_row(), 4);
  EXPECT_EQ(cursor_column(), 7);
}

TEST_F(WindowTest, ScreenContextGivesTheScreenBelowItsWindowAndCursorBack) {
  // No window active: only the BIOS cursor is kept.
  set_cursor_pos(17, 42, 0);
  ScreenContext none;
  save_screen_context(none);
  // With nothing active, the context holds no window, and only the BIOS cursor position is
  // restored.
  EXPECT_EQ(none.window, nullptr);
  set_cursor_pos(1, 1, 0);
  restore_screen_context(none);
  EXPECT_EQ(cursor_row(), 17);
  EXPECT_EQ(cursor_column(), 42);

  TextWindow screen;
  ASSERT_EQ(win_create(screen, WINDOW_PLAIN, 2, 2, 20, 70, kText, FRAME_DOUBLE, kFrame), 0);
  win_open(screen);
  win_goto(&screen, 6, 9);
  ScreenContext saved;
  save_screen_context(saved);
  EXPECT_EQ(saved.window, &screen);
  // The cursor is kept both packed and as a separate row and column.
  EXPECT_EQ(saved.cursor, 6 << 8 | 9);
  EXPECT_EQ(saved.row, 6);
  EXPECT_EQ(saved.column, 9);

  {
    TextWindow popup;
    ASSERT_EQ(win_create(popup, WINDOW_PLAIN, 8, 20, 14, 60, kText, FRAME_DOUBLE, kFrame), 0);
    win_open(popup);
    win_goto(&popup, 3, 30);
    // The pop-up is active here, so this only changes the stored cursor of the other window.
    win_goto(&screen, 0, 0);  // the pop-up's work may move the other window's cursor
    win_close(popup);
    win_destroy(popup);
  }
  EXPECT_EQ(active_window, nullptr);
  restore_screen_context(saved);
  EXPECT_EQ(active_window, &screen);
  EXPECT_EQ(win_get_cursor(screen), 6 << 8 | 9);
  EXPECT_EQ(cursor_row(), 2 + 6 + 1);
  EXPECT_EQ(cursor_column(), 2 + 9 + 1);
}

}  // namespace
