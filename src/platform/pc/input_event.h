#pragma once
// What the user did: a keystroke, or a mouse event on the 80 x 25 screen.
// Screens that answer the mouse read these; every other screen reads key
// codes only and never sees a mouse event.
#include <cstdint>

namespace pc {

enum class MouseAction : uint8_t {
  press,
  release,
  wheel_up,    // the wheel turned away from the user
  wheel_down,  // and towards
};

enum class MouseButton : uint8_t { left, middle, right, none };

struct MouseEvent {
  MouseAction action = MouseAction::press;
  MouseButton button = MouseButton::left;  // none for the wheel
  uint8_t row = 0;                         // 0-24
  uint8_t column = 0;                      // 0-79

  // The left button went down: what every screen takes as a click.
  bool is_click() const { return action == MouseAction::press && button == MouseButton::left; }
  bool operator==(const MouseEvent&) const = default;
};
static_assert(sizeof(MouseEvent) == 4);

struct InputEvent {
  bool is_mouse = false;
  uint16_t key = 0;  // the key code (character byte, or scan code * 256) of a keystroke
  MouseEvent mouse{};

  static InputEvent of_key(uint16_t code) { return {false, code, {}}; }
  static InputEvent of_mouse(MouseEvent event) { return {true, 0, event}; }
  bool operator==(const InputEvent&) const = default;
};

}  // namespace pc
