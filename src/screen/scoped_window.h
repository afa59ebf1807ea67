#pragma once
// A pop-up window owned by one screen routine: closed and destroyed when the
// routine leaves, however it leaves, so no pop-up stays on the screen.
#include <cstdint>
#include <string_view>

#include "screen/window.h"

class ScopedWindow {
 public:
  ScopedWindow() = default;
  ~ScopedWindow() { release(); }
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;

  // Creates the window (closed); false when it could not be had.
  bool create(uint8_t style, int top, int left, int bottom, int right, uint16_t text_attr, std::string_view frame,
              uint16_t frame_attr) {
    release();
    return win_create(window_, style, top, left, bottom, right, text_attr, frame, frame_attr) == 0;
  }
  bool valid() const { return window_.mark == VALID_WINDOW; }
  bool is_open() const { return valid() && window_.state == WINDOW_OPEN; }
  // Makes the window active for on-screen output; false when it is not open.
  bool select() { return is_open() && win_select(&window_) == &window_; }
  // Closes (restoring what it covered) and destroys the window.
  void release() {
    if (!valid()) return;
    win_close(window_);
    win_destroy(window_);
  }
  TextWindow& get() { return window_; }
  const TextWindow& get() const { return window_; }

 private:
  TextWindow window_;
};
