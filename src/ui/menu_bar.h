#pragma once
// The main menu bar: six menus across the top of the screen with pull-down
// lists, and a strip at the bottom describing what is highlighted.
#include <cstdint>

// 100 * menu + item, both 1-based in bar order; item 0 names a menu with no
// pull-down open (used only as a starting point).
using CommandId = uint16_t;

// The one rule between ids and places, with menu and item counted from 0 in
// bar order: item -1 is the menu alone, with no pull-down open.
constexpr CommandId menu_command_id(int menu, int item) { return static_cast<CommandId>(100 * (menu + 1) + item + 1); }
constexpr int menu_of_command(CommandId id) { return id / 100 - 1; }
constexpr int item_of_command(CommandId id) { return id % 100 - 1; }
static_assert(menu_command_id(0, -1) == 100 && menu_command_id(3, 1) == 402);
static_assert(menu_of_command(402) == 3 && item_of_command(402) == 1 && item_of_command(100) == -1);

inline constexpr int MENU_ROWS = 9;      // row 0: the bar titles; rows 1-8: the menus' items
inline constexpr int MENU_COLUMNS = 12;  // at most 12 titles or items per row

struct MenuBar {
  const char* bar_title;                              // drawn centred in the bar's top border
  char escape_key;                                    // what Esc means with no pull-down open
  uint16_t label_width[MENU_ROWS];                    // [0] bar titles, [m] items of menu m
  uint16_t item_count[MENU_ROWS];                     // [0] menus on the bar, [m] items of menu m
  const char* labels[MENU_ROWS][MENU_COLUMNS];        // first character of each is its hot key
  const char* descriptions[MENU_ROWS][MENU_COLUMNS];  // one line for the description strip
};

// The program's menu bar, filled at start-up from the table of its commands.
extern MenuBar main_menu;

// Shows the bar and returns the command chosen with keys or clicks.
// `start_id` says what shows first: 100 * m highlights menu m with nothing
// open, 100 * m + i opens menu m with item i highlighted. Returns 0 only
// when left with Esc on a bar whose escape_key is Esc itself. The menu's
// windows are gone on return and the cursor and help location are as before.
CommandId menu_run(const MenuBar& bar, CommandId start_id);
