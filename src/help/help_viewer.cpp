#include "help/help_viewer.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "app/free_memory.h"
#include "config/config_record.h"
#include "help/help_location.h"
#include "help/help_page.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"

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

// The viewer's full-screen window, closed and destroyed however the viewer
// is left, so no dangling window stays active.
class ViewerWindow {
 public:
  explicit ViewerWindow(const Viewer& viewer) {
    const uint16_t text_attr = make_attribute(live_config.alternate_bg, live_config.secondary_text);
    const uint16_t frame_attr = make_attribute(live_config.alternate_bg, live_config.border_text);
    created_ = win_create(window_, WINDOW_EXPLODE, 0, 0, 24, 79, text_attr, FRAME_DOUBLE, frame_attr) == 0;
    if (created_) win_set_title(window_, TITLE_TOP_LEFT, viewer.title);
  }
  ~ViewerWindow() {
    if (!created_) return;
    win_close(window_);
    win_destroy(window_);
  }
  ViewerWindow(const ViewerWindow&) = delete;
  ViewerWindow& operator=(const ViewerWindow&) = delete;

  bool created() const { return created_; }
  TextWindow& get() { return window_; }

 private:
  TextWindow window_;
  bool created_ = false;
};

// Shows the underline cursor for the wait and hides it again.
uint16_t wait_for_key() {
  cursor_normal();
  show_cursor(1);
  const uint16_t key = read_key();
  show_cursor(0);
  return key;
}

// The page after page p for the key, or -1 to leave the viewer.
int next_page(uint16_t key, int p, int count) {
  switch (key) {
    case KEY_ESC:
      return -1;
    case KEY_HOME:
      return 0;
    case KEY_END:
      return count - 1;
    case KEY_PGUP:
      return p == 0 ? count - 1 : p - 1;
    case KEY_PGDN:
      return p == count - 1 ? 0 : p + 1;
    default:
      return p + 1 < count ? p + 1 : -1;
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
  CursorState saved_cursor;
  save_cursor(saved_cursor);
  ScreenContext context;
  save_screen_context(context);
  show_cursor(0);
  {
    ViewerWindow window(viewer);
    if (window.created()) {
      if (locations.count >= 1) {
        show_pages(viewer, locations, window.get());
      } else {
        show_empty_list(viewer, locations, window.get());
      }
    }
    show_cursor(0);
  }
  restore_cursor(saved_cursor);
  restore_screen_context(context);
}

}  // namespace

void help_context() { run_viewer(kHelpViewer, help_location); }

void manual_show() {
  // F1 inside the manual explains the manual itself.
  HelpLocation saved;
  save_help_location(&saved);
  set_help_location({5});
  run_viewer(kManualViewer, manual_locations);
  restore_help_location(&saved);
}
