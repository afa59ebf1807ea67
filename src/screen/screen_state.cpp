/*
 * Resets the screen layer's globals so the next win_create initialises video again.
 */
#include "screen/screen_state.h"

#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/window.h"

void screen_reset_state() {
  cursor_state = CursorState{};
  help_open = 0;
  screen_cursor = ScreenCursor{};
  active_window = nullptr;
  window_count = 0;
  set_context_help_handler(nullptr);
}
