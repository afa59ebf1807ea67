/*
 * Plays the opening animation and waits for one key, with the title screen's help page in force
 * throughout. A small framed box steps right along row 22 from column 0 to 40, then up column 41
 * from row 22 to row 10. Each step is drawn, shown for a frame and removed. At the last step the
 * full-screen title window is created and filled, then opened once the box is gone.
 */
#include "app/title_screen.h"

#include "app/title_logo.h"
#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/help_location.h"
#include "state/help_page_ids.h"

namespace {

// One step of the travelling box: drawn, shown for a frame, taken away.
// While standing at its last place it lets the caller prepare the next window.
template <typename WhileShown>
void show_box(int top, int left, WhileShown while_shown) {
  // The box is three rows by four columns; it is taken away when box goes out of scope, after
  // while_shown has run.
  ScopedWindow box;
  box.create(WINDOW_PLAIN, top, left, top + 2, left + 3,
             make_attribute(live_config.alternate_bg, live_config.main_text), FRAME_DOUBLE,
             make_attribute(live_config.alternate_bg, live_config.border_text));
  win_open(box.get());
  pc::frame_step();
  while_shown();
}

void fill_title_window(TextWindow& title) {
  const uint16_t text = make_attribute(live_config.alternate_bg, live_config.main_text);
  const uint16_t highlight = make_attribute(live_config.alternate_bg, live_config.secondary_text);
  const auto& logo = title_logo();
  for (int line = 0; line < kLogoLines; ++line) {
    win_printf_attr(title, text, "%s", logo[static_cast<size_t>(line)].c_str());
    // No newline follows the last logo line, so the tagline's blank lines count from there.
    if (line + 1 < kLogoLines) win_printf_attr(title, text, "\n");
  }
  win_printf_attr(title, highlight, "\n\n     Easy to use custom encryption, decryption, and cryptanalysis program.");
  win_printf_attr(title, text,
                  "\n\n\n\n\n\n   Press function key F1 for help at any time.  Press any key to continue.");
}

}  // namespace

void title_screen() {
  const PopupGuard guard{kHelpTitleScreen};
  show_cursor(0);

  for (int column = 0; column <= 40; ++column) show_box(22, column, [] {});

  // Declared outside the loop so the window built in the last step outlives its lambda.
  ScopedWindow title;
  for (int row = 22; row >= 10; --row) {
    show_box(row, 41, [&] {
      if (row != 10) return;
      title.create(WINDOW_EXPLODE, 0, 0, 24, 79, make_attribute(live_config.alternate_bg, live_config.main_text),
                   FRAME_DOUBLE, make_attribute(live_config.alternate_bg, live_config.border_text));
      fill_title_window(title.get());
    });
  }

  win_open(title.get());
  show_cursor(1);
  read_key();
}
