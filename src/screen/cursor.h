#pragma once
// The hardware text cursor: shape, visibility and position, and a saved
// state so that pop-ups leave the cursor as they found it.
#include <cstdint>

struct CursorState {
  int16_t visible;     // 1 shown, 0 hidden
  int16_t start_line;  // first scan line of the shape
  int16_t end_line;    // last scan line of the shape
};
static_assert(sizeof(CursorState) == 6);

// The cursor as the program last set it; all zero at start.
extern CursorState cursor_state;

// Full block for the current mode (lines 0-13 in mode 7, 0-7 otherwise).
void cursor_block();
// Two-line underline for the current mode (lines 12-13 in mode 7, 6-7 otherwise).
void cursor_normal();
// Shows (flag non-zero) or hides the hardware cursor, keeping its shape;
// cursor_state is not touched.
void cursor_enable(uint16_t flag);
// Records the flag as cursor_state.visible and shows or hides the cursor.
void show_cursor(int16_t flag);
void save_cursor(CursorState& saved);
// Makes the saved state current. The saved lines only choose between the
// block and the underline of the current mode.
void restore_cursor(const CursorState& saved);
// Position of the BIOS cursor on page 0.
uint8_t cursor_row();
uint8_t cursor_column();
void set_cursor_pos(uint8_t row, uint8_t column, uint8_t page);
// 0 in video mode 7 (monochrome), 1 in any other mode.
int is_color_display();
