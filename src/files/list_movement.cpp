// How the listing's bar moves: the page scrolls once the bar reaches row 1
// going up or row 13 going down, so one entry of context stays in view.
#include <algorithm>

#include "files/dir_browser.h"
#include "platform/pc/key_codes.h"

namespace {

constexpr int kLastRow = kListPageRows - 1;
constexpr int kScrollRow = kListPageRows - 2;  // Down scrolls from here
constexpr int kWheelRows = 3;

}  // namespace

// True for any movement key, even when the bar could not move; false lets the caller handle the
// key.
bool move_in_list(ListPosition& position, uint16_t key, int count) {
  int& t = position.top;
  int& r = position.row;
  const int n = count;
  switch (key) {
    case keycode::up:
      if (r > 1) {
        --r;
      } else if (t > 0) {
        --t;
      } else if (r > 0) {
        --r;
      }
      return true;
    case keycode::down:
      if (r < kScrollRow && t + r < n - 2) {
        ++r;
      } else {
        // The bar stays at the scroll row or, near the end, on the last entry's row; the page
        // scrolls only while an entry still lies below the bar.
        r = kScrollRow + t >= n - 1 ? n - t - 1 : kScrollRow;
        if (t + r < n - 1) ++t;
      }
      return true;
    case keycode::pgup: t = std::max(t - kListPageRows, 0); return true;
    case keycode::pgdn:
      // If a page holds 15 rows, with 40 entries, top 20 and row 5, a full page would pass the
      // end, so top becomes 34 and the bar sits on entry 39, the last.
      if (n - kListPageRows + r > t) t = n - r > t + kListPageRows ? t + kListPageRows : n - r - 1;
      t = std::max(t, 0);
      if (t + r > n - 1) r = n - t - 1;
      return true;
    case keycode::home: r = 0; return true;
    case keycode::end:
      r = kLastRow;
      if (t + r > n - 1) r = n - t - 1;
      return true;
    case keycode::ctrl_home:
      r = 0;
      t = 0;
      return true;
    case keycode::ctrl_end:
      t = std::max(n - kListPageRows, 0);
      r = n - t - 1;
      return true;
    default: return false;
  }
}

uint16_t mouse_in_list(ListPosition& position, const pc::MouseEvent& event, int row, int count) {
  if (event.action == pc::MouseAction::wheel_up || event.action == pc::MouseAction::wheel_down) {
    const uint16_t key = event.action == pc::MouseAction::wheel_down ? keycode::down : keycode::up;
    for (int i = 0; i < kWheelRows; ++i) move_in_list(position, key, count);
    return 0;
  }
  if (!event.is_click() || row < 0 || row >= kListPageRows || position.top + row >= count) return 0;
  // A second click on the bar's own row chooses the entry, as Enter does.
  if (row == position.row) return keycode::enter;
  position.row = row;
  return 0;
}
