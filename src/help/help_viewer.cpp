#include "help/help_viewer.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "help/help_page.h"
#include "platform/pc/free_memory.h"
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

// The interior's last row carries the footer.
constexpr int kFooterRow = 22;
constexpr int kFooterColumn = 2;
// One more than the interior's 23 rows: every row scrolls out.
constexpr int kBlankingLineFeeds = 24;
constexpr int kMaxLocations = static_cast<int>(std::extent_v<decltype(HelpLocation::ids)>);

struct Viewer {
  const char* title;
  void (*show_page)(int16_t id, TextWindow& window);
  const char* empty_lines[2];  // the page for an empty list; nullptr for no line
};

const Viewer kHelpViewer{
    "\x10 Context Sensitive Help -- Use Home, End, PgUp, and PgDn to move around \x11",
    show_help_page,
    {"\n\n\n\n     Sorry no context sensitive help has been defined for this location.",
     "\n     Please make note of what help needs to be provided here and notify us."},
};

const Viewer kManualViewer{
    "\x10 On-Line Users' Manual -- Use Home, End, PgUp, and PgDn to move around \x11",
    show_manual_page,
    {"\n\n\n       Sorry no on-line manual is available for this location.", nullptr},
};

// The wheel turns pages as PgUp and PgDn; other mouse events stand for no key.
uint16_t wheel_key(const pc::MouseEvent& event) {
  if (event.action == pc::MouseAction::wheel_up) return keycode::pgup;
  if (event.action == pc::MouseAction::wheel_down) return keycode::pgdn;
  return 0;
}

// Shows the underline cursor for the wait and hides it again.
uint16_t wait_for_key() {
  cursor_normal();
  show_cursor(1);
  pc::InputEvent input = read_input_upper();
  while (input.is_mouse && wheel_key(input.mouse) == 0) input = read_input_upper();
  const uint16_t key = input.is_mouse ? wheel_key(input.mouse) : input.key;
  show_cursor(0);
  return key;
}

// The page after page p for the key, or -1 to leave the viewer.
int next_page(uint16_t key, int p, int count) {
  switch (key) {
    case keycode::esc: return -1;
    case keycode::home: return 0;
    case keycode::end: return count - 1;
    case keycode::pgup: return p == 0 ? count - 1 : p - 1;
    case keycode::pgdn: return p == count - 1 ? 0 : p + 1;
    default: return p + 1 < count ? p + 1 : -1;
  }
}

void show_pages(const Viewer& viewer, const HelpLocation& locations, TextWindow& window) {
  // Only ten ids exist, whatever the count says.
  const int count = std::min<int>(locations.count, kMaxLocations);
  const uint16_t footer_attr = make_attribute(live_config.alternate_bg, live_config.secondary_text);
  int p = 0;
  for (;;) {
    const auto id = static_cast<int16_t>(locations.ids[p]);
    win_goto(&window, 0, 0);
    viewer.show_page(id, window);
    win_goto(&window, kFooterRow, kFooterColumn);
    win_printf_attr(window, footer_attr, "Free system memory %dk.  Location %d page %d of %d.  Press any key.",
                    free_memory_k(), id, p + 1, count);
    // Composed off screen, shown at once; the first page explodes onto the screen.
    win_open(window);
    win_refresh();
    p = next_page(wait_for_key(), p, count);
    if (p < 0) return;
    for (int k = 0; k < kBlankingLineFeeds; ++k) win_buf_putc(window, footer_attr, '\n');
  }
}

void show_empty_list(const Viewer& viewer, const HelpLocation& locations, TextWindow& window) {
  win_open(window);
  for (const char* line : viewer.empty_lines)
    if (line != nullptr) win_printf("%s", line);
  win_goto(&window, kFooterRow, kFooterColumn);
  win_printf("Free system memory %dk.  Location %d page 1 of 1.  Press any key.", free_memory_k(),
             static_cast<int16_t>(locations.ids[0]));
  wait_for_key();
}

void run_viewer(const Viewer& viewer, const HelpLocation& list) {
  // The list may not change while it is shown; a copy keeps it steady.
  const HelpLocation locations = list;
  const PopupGuard guard;
  show_cursor(0);
  ScopedWindow window;
  if (window.create(WINDOW_EXPLODE, 0, 0, 24, 79, make_attribute(live_config.alternate_bg, live_config.secondary_text),
                    FRAME_DOUBLE, make_attribute(live_config.alternate_bg, live_config.border_text))) {
    win_set_title(window.get(), TITLE_TOP_LEFT, viewer.title);
    if (locations.count >= 1) {
      show_pages(viewer, locations, window.get());
    } else {
      show_empty_list(viewer, locations, window.get());
    }
  }
  show_cursor(0);
}

}  // namespace

void help_context() { run_viewer(kHelpViewer, help_location); }

void manual_show() {
  // F1 inside the manual explains the manual itself.
  const PopupGuard guard{kHelpManualViewer};
  run_viewer(kManualViewer, manual_locations);
}
