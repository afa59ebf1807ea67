#include "ui/menu_bar.h"

#include <algorithm>

#include "platform/pc/video_frame.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_hit.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/help_location.h"
#include "state/help_page_ids.h"

MenuBar main_menu{};

namespace {

// F1 anywhere in the menu shows these two help pages.

constexpr int kBarTitleColumn = 4;
constexpr int kStripTop = 22;
constexpr int kStripBottom = 24;
constexpr const char* kStripTitle = "\x10 Help for selected menu item \x11";

// One menu_run call: the bar, the open pull-down (if any) and the strip.
class MenuScreen {
 public:
  explicit MenuScreen(const MenuBar& bar)
      : bar_(bar),
        normal_(make_attribute(live_config.alternate_bg, live_config.main_text)),
        highlight_(make_attribute(live_config.secondary_bg, live_config.main_text)),
        frame_(make_attribute(live_config.alternate_bg, live_config.border_text)),
        // The record has room for 8 menus; a bar wider than the screen is cut.
        menus_(std::clamp<int>(bar.item_count[0], 1, MENU_ROWS - 1)),
        bar_width_(std::min(10 * menus_ + 3, pc::kScreenColumns)),
        bar_left_((pc::kScreenColumns - bar_width_) / 2) {}

  int menus() const { return menus_; }
  int items(int menu) const { return std::clamp<int>(bar_.item_count[menu + 1], 0, MENU_COLUMNS); }

  void open_bar() {
    if (!bar_window_.create(WINDOW_PLAIN, 0, bar_left_, 2, bar_left_ + bar_width_ - 1, normal_, FRAME_DOUBLE, frame_))
      return;
    win_set_title(bar_window_.get(), TITLE_TOP_CENTER, text(bar_.bar_title));
    win_open(bar_window_.get());
  }

  void draw_titles(int cur_menu) {
    if (!bar_window_.select()) return;
    win_goto(&bar_window_.get(), 0, kBarTitleColumn);
    const int width = bar_.label_width[0];
    for (int m = 0; m < menus_; ++m) {
      if (m == cur_menu)
        win_printf_color(highlight_, "%-*s", width, label(0, m));
      else
        win_printf("%-*s", width, label(0, m));
      win_printf(" ");
    }
  }

  // Opens the pull-down of menu k; false when it has no items to show.
  bool open_pulldown(int k) {
    close_pulldown();
    const int count = items(k);
    if (count == 0) return false;
    const int x = k * (bar_.label_width[0] + 1);
    const int left = x + bar_left_ + 3;
    const int right = std::min(bar_.label_width[k + 1] + x + bar_left_ + 6, pc::kScreenColumns - 1);
    if (!pulldown_.create(WINDOW_PLAIN, 2, left, count + 3, right, normal_, FRAME_PULLDOWN, frame_)) return false;
    win_open(pulldown_.get());
    return true;
  }

  void draw_items(int k, int cur_item) {
    if (!pulldown_.select()) return;
    const int width = bar_.label_width[k + 1];
    for (int i = 0; i < items(k); ++i) {
      win_goto(&pulldown_.get(), i, 0);
      win_printf(" ");
      if (i == cur_item)
        win_printf_color(highlight_, "%-*s", width, label(k + 1, i));
      else
        win_printf("%-*s", width, label(k + 1, i));
    }
  }

  void close_pulldown() { pulldown_.release(); }

  void open_strip() {
    if (!strip_.create(WINDOW_PLAIN, kStripTop, 0, kStripBottom, pc::kScreenColumns - 1, normal_, FRAME_DOUBLE, frame_))
      return;
    win_set_title(strip_.get(), TITLE_TOP_CENTER, kStripTitle);
    win_open(strip_.get());
  }

  // The line feed on the strip's single row scrolls it blank first.
  void show_description(int cur_menu, int cur_item) {
    if (!strip_.select()) return;
    win_goto(&strip_.get(), 0, 0);
    const char* description =
        cur_item >= 0 ? text(bar_.descriptions[cur_menu + 1][cur_item]) : text(bar_.descriptions[0][cur_menu]);
    win_printf("\n %s", description);
  }

  // Hot key: the first title (menu < 0) or item of `menu` starting with the key.
  int find_hot_key(int menu, uint16_t key) const {
    const int row = menu < 0 ? 0 : menu + 1;
    const int count = menu < 0 ? menus_ : items(menu);
    for (int i = 0; i < count; ++i)
      if (key != 0 && static_cast<uint8_t>(label(row, i)[0]) == key) return i;
    return -1;
  }

  // The bar title under a mouse event, or -1.
  int title_at(const pc::MouseEvent& event) const {
    if (!bar_window_.is_open()) return -1;
    const auto cell = win_interior_cell(bar_window_.get(), event);
    if (!cell || cell->row != 0 || cell->column < kBarTitleColumn) return -1;
    const int pitch = bar_.label_width[0] + 1;  // a title and the blank after it
    const int offset = cell->column - kBarTitleColumn;
    const int m = offset / pitch;
    return m < menus_ && offset % pitch < pitch - 1 ? m : -1;
  }

  // The item of menu k's open pull-down under a mouse event, or -1.
  int item_at(int k, const pc::MouseEvent& event) const {
    if (!pulldown_.is_open()) return -1;
    const auto cell = win_interior_cell(pulldown_.get(), event);
    return cell && cell->row < items(k) ? cell->row : -1;
  }

  bool on_pulldown(const pc::MouseEvent& event) const {
    return pulldown_.is_open() && win_covers(pulldown_.get(), event);
  }

  // Windows go in the reverse order of their opening.
  void close_all() {
    pulldown_.release();
    strip_.release();
    bar_window_.release();
  }

 private:
  static const char* text(const char* t) { return t != nullptr ? t : ""; }
  const char* label(int row, int column) const { return text(bar_.labels[row][column]); }

  const MenuBar& bar_;
  const uint16_t normal_;
  const uint16_t highlight_;
  const uint16_t frame_;
  const int menus_;
  const int bar_width_;
  const int bar_left_;
  ScopedWindow bar_window_;
  ScopedWindow strip_;
  ScopedWindow pulldown_;
};

// Where the highlight is: a menu of the bar, and an item of its pull-down
// or -1 while no pull-down is open.
struct MenuPosition {
  int menu = 0;
  int item = -1;
  bool pulled_down() const { return item >= 0; }
};

// What one key did: nothing more to do, or the menu is left with `result`.
struct KeyOutcome {
  bool done = false;
  CommandId result = 0;
};

void open_first_item(MenuScreen& screen, MenuPosition& at) {
  if (screen.open_pulldown(at.menu)) {
    at.item = 0;
    screen.draw_items(at.menu, at.item);
  } else {
    beep_error();
  }
}

// A hot key becomes the key that acts on what it names: Down on the bar,
// Enter in a pull-down; the space bar steps like Right or Down.
uint16_t translate_key(const MenuBar& bar, const MenuScreen& screen, MenuPosition& at, uint16_t key) {
  if (key == keycode::esc && !at.pulled_down()) key = static_cast<uint8_t>(bar.escape_key);
  if (!at.pulled_down()) {
    if (const int m = screen.find_hot_key(-1, key); m >= 0) {
      at.menu = m;
      key = keycode::down;
    }
  } else if (const int i = screen.find_hot_key(at.menu, key); i >= 0) {
    at.item = i;
    key = keycode::enter;
  }
  if (key == ' ') key = at.pulled_down() ? keycode::down : keycode::right;
  return key;
}

// The key a mouse event stands for, or 0 for one that means nothing here. A
// click on a title pulls its menu down, over another open one as Right or
// Left would; a click on an item chooses it as its hot key does; a click off
// an open pull-down closes it as Esc does.
uint16_t translate_mouse(MenuScreen& screen, MenuPosition& at, const pc::MouseEvent& event) {
  if (!event.is_click()) return 0;
  if (const int m = screen.title_at(event); m >= 0) {
    if (at.pulled_down()) {
      if (m == at.menu) return 0;  // already down
      screen.close_pulldown();
      at.item = -1;
    }
    at.menu = m;
    return keycode::down;
  }
  if (!at.pulled_down()) return 0;
  if (const int i = screen.item_at(at.menu, event); i >= 0) {
    at.item = i;
    return keycode::enter;
  }
  return screen.on_pulldown(event) ? 0 : keycode::esc;
}

// The keys of the bar while no pull-down is open.
KeyOutcome bar_key(MenuScreen& screen, MenuPosition& at, uint16_t key) {
  const int menus = screen.menus();
  switch (key) {
    case keycode::enter:
    case keycode::down: open_first_item(screen, at); break;
    case keycode::right: at.menu = (at.menu + 1) % menus; break;
    case keycode::left: at.menu = (at.menu + menus - 1) % menus; break;
    case keycode::home: at.menu = 0; break;
    case keycode::esc:
      // Reached only when the bar's escape key is Esc itself.
      return {true, 0};
    default: beep_error(); break;
  }
  return {};
}

// The keys of an open pull-down.
KeyOutcome pulldown_key(MenuScreen& screen, MenuPosition& at, uint16_t key) {
  const int menus = screen.menus();
  const int count = screen.items(at.menu);
  switch (key) {
    case keycode::enter: {
      const auto chosen = menu_command_id(at.menu, at.item);
      screen.close_pulldown();
      at.item = -1;
      return {true, chosen};
    }
    case keycode::down:
      at.item = (at.item + 1) % count;
      screen.draw_items(at.menu, at.item);
      break;
    case keycode::up:
      at.item = (at.item + count - 1) % count;
      screen.draw_items(at.menu, at.item);
      break;
    case keycode::right:
    case keycode::left:
      at.menu = key == keycode::right ? (at.menu + 1) % menus : (at.menu + menus - 1) % menus;
      at.item = -1;
      screen.close_pulldown();
      open_first_item(screen, at);
      break;
    case keycode::home:
      screen.close_pulldown();
      at.item = -1;
      at.menu = 0;
      break;
    case keycode::esc:
      screen.close_pulldown();
      at.item = -1;
      break;
    default: beep_error(); break;
  }
  return {};
}

}  // namespace

CommandId menu_run(const MenuBar& bar, CommandId start_id) {
  const PopupGuard guard{kHelpMenuBar, kHelpMenus};
  show_cursor(0);

  MenuScreen screen(bar);
  // A start outside the bar falls back to the first menu; an item the menu
  // does not have leaves the pull-down closed.
  MenuPosition at{menu_of_command(start_id), item_of_command(start_id)};
  if (at.menu < 0 || at.menu >= screen.menus()) at = MenuPosition{};
  if (at.item >= screen.items(at.menu)) at.item = -1;

  screen.open_bar();
  screen.draw_titles(at.menu);
  if (at.pulled_down()) {
    if (screen.open_pulldown(at.menu))
      screen.draw_items(at.menu, at.item);
    else
      at.item = -1;
  }
  screen.open_strip();
  screen.show_description(at.menu, at.item);

  KeyOutcome outcome;
  while (!outcome.done) {
    const pc::InputEvent input = read_input_upper();
    const uint16_t key =
        input.is_mouse ? translate_mouse(screen, at, input.mouse) : translate_key(bar, screen, at, input.key);
    if (input.is_mouse && key == 0) continue;
    // Asked after translating: a click on another title has closed the open pull-down.
    outcome = at.pulled_down() ? pulldown_key(screen, at, key) : bar_key(screen, at, key);
    if (outcome.done) break;
    screen.draw_titles(at.menu);
    screen.show_description(at.menu, at.item);
  }

  screen.close_all();
  return outcome.result;
}
