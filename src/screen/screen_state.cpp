#include "screen/screen_state.h"

#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/video.h"

void screen_reset_state() {
  cursor_state = CursorState{};
  help_open = 0;
  screen_cursor = ScreenCursor{};
  set_context_help_handler(nullptr);
}
