#pragma once
// The surroundings of a pop-up: the cursor, the screen context (active window
// and its cursor) and the help location are saved when the pop-up starts and
// put back when it ends, however it ends. A pop-up is written as: guard,
// window, keys.
#include <cstdint>
#include <initializer_list>

#include "screen/cursor.h"
#include "screen/window.h"
#include "state/help_location.h"

class PopupGuard {
 public:
  // Saves all three; the help location stays as it is.
  PopupGuard();
  // Saves all three, then shows help for these locations while the pop-up is up.
  explicit PopupGuard(std::initializer_list<uint16_t> help_ids);
  explicit PopupGuard(const HelpLocation& help);
  // Restores in one order: the screen context (focus and window cursor), then
  // the cursor's shape and visibility, then the help location.
  ~PopupGuard();
  PopupGuard(const PopupGuard&) = delete;
  PopupGuard& operator=(const PopupGuard&) = delete;

 private:
  CursorState cursor_{};
  ScreenContext context_{};
  HelpLocation help_{};
};
