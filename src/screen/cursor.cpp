/*
 * Drives the BIOS text cursor's shape, visibility and position, and keeps the shape and visibility
 * the program last chose in cursor_state. Shapes depend on the video mode: mode 7 is taken as
 * monochrome with 14-line cells, any other mode as 8-line cells. Hiding sets the hide bit in the
 * start line the BIOS reports, so cursor_enable leaves cursor_state alone. restore_cursor must
 * apply the shape before the visibility, because setting a shape shows the cursor.
 */
#include "screen/cursor.h"

#include "platform/pc/pc.h"

CursorState cursor_state{};

namespace {

constexpr uint8_t kMonochromeMode = 7;

struct CursorShape {
  uint8_t start;
  uint8_t end;
};

// Monochrome characters are 14 scan lines high, color ones 8.
constexpr CursorShape kBlockMono{0, 13};
constexpr CursorShape kBlockColor{0, 7};
constexpr CursorShape kNormalMono{12, 13};
constexpr CursorShape kNormalColor{6, 7};

// Asks the BIOS on every call, so a mode change since the last call is always seen.
bool monochrome_mode() { return pc::bios_get_video_mode().mode == kMonochromeMode; }

void program_shape(CursorShape shape) {
  // The chosen lines are recorded before the BIOS call, so a later save_cursor sees them.
  cursor_state.start_line = shape.start;
  cursor_state.end_line = shape.end;
  // A start line without the hide bit also makes the cursor visible.
  pc::bios_set_cursor_shape(shape.start, shape.end);
}

}  // namespace

void cursor_block() { program_shape(monochrome_mode() ? kBlockMono : kBlockColor); }

void cursor_normal() { program_shape(monochrome_mode() ? kNormalMono : kNormalColor); }

void cursor_enable(uint16_t flag) {
  pc::CursorInfo info = pc::bios_read_cursor(0);
  // Works from the page-0 shape the BIOS reports. A non-zero flag clears the hide bit and a zero
  // flag sets it; the end line is passed back unchanged.
  uint8_t start = flag != 0 ? static_cast<uint8_t>(info.start & ~pc::kCursorHideBit)
                            : static_cast<uint8_t>(info.start | pc::kCursorHideBit);
  pc::bios_set_cursor_shape(start, info.end);
}

void show_cursor(int16_t flag) {
  cursor_state.visible = flag;
  cursor_enable(static_cast<uint16_t>(flag));
}

void save_cursor(CursorState& saved) { saved = cursor_state; }

void restore_cursor(const CursorState& saved) {
  cursor_state = saved;
  // Only block or underline can come back. Colour block 0..7 gives 0 + 1 < 7, so block. Colour
  // underline 6..7 gives 7 < 7, false, so underline. The all-zero start state gives 1 < 0, false,
  // so underline.
  if (saved.start_line + 1 < saved.end_line) {
    cursor_block();
  } else {
    cursor_normal();
  }
  // Any non-zero saved value counts as shown. This step must come after the shape call above,
  // which made the cursor visible.
  cursor_state.visible = cursor_state.visible != 0 ? 1 : 0;
  cursor_enable(static_cast<uint16_t>(cursor_state.visible));
}

uint8_t cursor_row() { return pc::bios_read_cursor(0).row; }

uint8_t cursor_column() { return pc::bios_read_cursor(0).column; }

void set_cursor_pos(uint8_t row, uint8_t column, uint8_t page) { pc::bios_set_cursor_pos(row, column, page); }

int is_color_display() { return monochrome_mode() ? 0 : 1; }
