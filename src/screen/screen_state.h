#pragma once
// Puts every global of the screen layer back in its start-of-run state:
// cursor_state, help_open, screen_cursor, active_window, window_count and the
// context help handler.
void screen_reset_state();
