/*
 * Saves the cursor, the screen context and the help location when a pop-up's scope begins, and
 * puts them back in the destructor, whichever way the scope is left.
 */
#include "screen/popup_guard.h"

#include <algorithm>

PopupGuard::PopupGuard() {
  save_cursor(cursor_);
  save_screen_context(context_);
  save_help_location(&help_);
}

PopupGuard::PopupGuard(std::initializer_list<uint16_t> help_ids) : PopupGuard() { set_help_location(help_ids); }

PopupGuard::PopupGuard(const HelpLocation& help) : PopupGuard() {
  // Only ten ids exist, whatever the count says.
  help_location = HelpLocation{};
  // The cap keeps copy_n within the ids array.
  help_location.count = std::min<uint16_t>(help.count, 10);
  std::copy_n(help.ids, help_location.count, help_location.ids);
}

PopupGuard::~PopupGuard() {
  restore_screen_context(context_);
  restore_cursor(cursor_);
  restore_help_location(&help_);
}
