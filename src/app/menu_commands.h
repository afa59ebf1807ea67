#pragma once
// The main menu as one table: every menu on the bar and every item of its
// pull-down, each with its label (whose first character is its hot key), its
// line for the description strip and what choosing it does. The menu bar is
// built from this table and the command loop dispatches through it, so an
// item's label and its command cannot drift apart.
#include <cstdint>
#include <span>

#include "state/help_location.h"
#include "ui/menu_bar.h"

struct MenuCommand;
// Carries out the command; returns the CommandId the menu reopens on, or
// kEndProgram to leave the command loop.
using MenuHandler = CommandId (*)(const MenuCommand&);
inline constexpr CommandId kEndProgram = 0;

struct MenuCommand {
  CommandId id;  // 100 * menu + item (menu_command_id)
  char hot_key;  // the label's first character
  const char* label;
  const char* description;    // one line for the description strip
  ManualLocationList manual;  // the manual sections an item of the Manual menu shows
  MenuHandler run;
};

struct MenuTitle {
  char hot_key;  // the label's first character
  const char* label;
  const char* description;
  std::span<const MenuCommand> items;
};

// The menus in bar order.
std::span<const MenuTitle> menu_titles();
// The item with that id; nullptr for an id no item has.
const MenuCommand* find_menu_command(CommandId id);
