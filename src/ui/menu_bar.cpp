#include "ui/menu_bar.h"

#include <algorithm>

#include "state/config_record.h"
#include "state/help_location.h"
#include "platform/video_frame.h"
#include "screen/popup_guard.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "screen/scoped_window.h"

MenuBar main_menu{};

namespace {

constexpr MenuBar kMainMenu{
    .bar_title = "\x10 Cloakbox Lite v1.1 \x11",
    .escape_key = 'Q',
    .label_width = {8, 8, 10, 10, 10, 8, 8},
    .item_count = {6, 6, 2, 2, 2, 7, 1},
    .labels =
        {
            {"Manual  ", "Encrypt ", "Decrypt ", "FileStat", "Install ", "Quit    "},
            {"Qk Start", "Cloakbox", "Info E/D", "History ", "MiscInfo", "SalesLit"},
            {"SelectMenu", "Type Name "},
            {"SelectMenu", "Type Name "},
            {"SelectMenu", "Type Name "},
            {"Retain  ", "Colors  ", "Sound   ", "Paths   ", "Keys    ", "DefaultM", "Load&Use"},
            {"Exit-DOS"},
        },
    .descriptions =
        {
            {
                "On-Line manual.  Use F1 in specific areas for more information.",
                "Encrypt a file to make it unreadable except to those with decryption key.",
                "Decrypt a file, convert into a readable format -- must have decrypt key.",
                "Mean, median, and other statistical analysis of the selected file.",
                "Install/Alter the default configuration of Cloakbox Lite.",
                "Quit and exit to DOS.",
            },
            {
                "Quick start information to get you quickly started using Cloakbox Lite.",
                "What is Cloakbox Lite?  An overview of what it can do for you.",
                "Information on encryption/decryption covering the basic theory and its uses.",
                "History of software improvements for Cloakbox Lite.",
                "All the information that didn't fit in the above areas had to go somewhere.",
                "Sales literature on software products from Orvex Publishing.",
            },
            {
                "Select the file to encrypt from a directory listing using a color bar.",
                "Type the name.  No need for a directory, I know the file's name.",
            },
            {
                "Select the file to decrypt from a directory listing using a color bar.",
                "Type the name.  No need for a directory, I know the file's name.",
            },
            {
                "Select the file to analyize from a directory listing using a color bar.",
                "Type the name.  No need for a directory, I know the file's name.",
            },
            {
                "Retain changes, save them to disk, and use these new defaults immediately.",
                "Install the colors for use throughout Cloakbox Lite.",
                "Enable/disable sound (beeps).",
                "Set the default path for the context sensitive help and on-line manual.",
                "User defined default keys for encrypt/decrypt functions.",
                "Default method (type of enc/dec) to use for encrypt/decrypt functions.",
                "Load and use the defaults in the local configuration file (CLKBX.CNF).",
            },
            {
                "Exit Cloakbox Lite and return to DOS.",
            },
        },
};

// F1 anywhere in the menu shows these two help pages.
constexpr uint16_t kMenuBarHelp = 20;
constexpr uint16_t kMenusHelp = 21;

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

}  // namespace

void menu_build() { main_menu = kMainMenu; }

CommandId menu_run(const MenuBar& bar, CommandId start_id) {
  const PopupGuard guard{kMenuBarHelp, kMenusHelp};
  show_cursor(0);

  MenuScreen screen(bar);
  // A start outside the bar falls back to the first menu; an item the menu
  // does not have leaves the pull-down closed.
  int cur_menu = start_id / 100 - 1;
  int cur_item = start_id % 100 - 1;
  if (cur_menu < 0 || cur_menu >= screen.menus()) {
    cur_menu = 0;
    cur_item = -1;
  }
  if (cur_item >= screen.items(cur_menu)) cur_item = -1;

  screen.open_bar();
  screen.draw_titles(cur_menu);
  if (cur_item >= 0) {
    if (screen.open_pulldown(cur_menu))
      screen.draw_items(cur_menu, cur_item);
    else
      cur_item = -1;
  }
  screen.open_strip();
  screen.show_description(cur_menu, cur_item);

  auto open_first_item = [&] {
    if (screen.open_pulldown(cur_menu)) {
      cur_item = 0;
      screen.draw_items(cur_menu, cur_item);
    } else {
      beep_error();
    }
  };

  CommandId result = 0;
  bool done = false;
  while (!done) {
    uint16_t key = read_key_upper();
    const bool pulled_down = cur_item >= 0;
    if (key == keycode::esc && !pulled_down) key = static_cast<uint8_t>(bar.escape_key);

    if (!pulled_down) {
      const int m = screen.find_hot_key(-1, key);
      if (m >= 0) {
        cur_menu = m;
        key = keycode::down;
      }
    } else {
      const int i = screen.find_hot_key(cur_menu, key);
      if (i >= 0) {
        cur_item = i;
        key = keycode::enter;
      }
    }
    if (key == ' ') key = pulled_down ? keycode::down : keycode::right;

    const int menus = screen.menus();
    if (!pulled_down) {
      switch (key) {
        case keycode::enter:
        case keycode::down:
          open_first_item();
          break;
        case keycode::right:
          cur_menu = (cur_menu + 1) % menus;
          break;
        case keycode::left:
          cur_menu = (cur_menu + menus - 1) % menus;
          break;
        case keycode::home:
          cur_menu = 0;
          break;
        case keycode::esc:
          // Reached only when the bar's escape key is Esc itself.
          result = 0;
          done = true;
          break;
        default:
          beep_error();
          break;
      }
    } else {
      const int count = screen.items(cur_menu);
      switch (key) {
        case keycode::enter:
          result = static_cast<CommandId>(100 * (cur_menu + 1) + cur_item + 1);
          done = true;
          screen.close_pulldown();
          cur_item = -1;
          break;
        case keycode::down:
          cur_item = (cur_item + 1) % count;
          screen.draw_items(cur_menu, cur_item);
          break;
        case keycode::up:
          cur_item = (cur_item + count - 1) % count;
          screen.draw_items(cur_menu, cur_item);
          break;
        case keycode::right:
        case keycode::left:
          cur_menu = key == keycode::right ? (cur_menu + 1) % menus : (cur_menu + menus - 1) % menus;
          cur_item = -1;
          screen.close_pulldown();
          open_first_item();
          break;
        case keycode::home:
          screen.close_pulldown();
          cur_item = -1;
          cur_menu = 0;
          break;
        case keycode::esc:
          screen.close_pulldown();
          cur_item = -1;
          break;
        default:
          beep_error();
          break;
      }
    }
    if (done) break;
    screen.draw_titles(cur_menu);
    screen.show_description(cur_menu, cur_item);
  }

  screen.close_all();
  return result;
}
