#pragma once
// Scripted keys for screens that wait: the program is handed keys only when
// it waits with none left, so a test can look at the screen at each wait. A
// wait beyond the script fails the test (the headless backend throws).
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/pc/headless_backend.h"
#include "support/screen_snapshot.h"

namespace testsupport {

// One key at each wait, the screen recorded first.
class KeyScript {
 public:
  KeyScript(pc::HeadlessBackend& backend, std::vector<uint16_t> keys);
  const std::vector<Shot>& shots() const { return shots_; }
  bool finished() const { return next_ == keys_.size(); }

 private:
  std::vector<uint16_t> keys_;
  std::vector<Shot> shots_;
  std::size_t next_ = 0;
};

// A look and the keys that follow it, for each wait in turn.
using KeyStep = std::pair<std::function<void()>, std::vector<uint16_t>>;
// Installs the steps; returns a counter of the steps taken so far.
std::shared_ptr<std::size_t> script_steps(pc::HeadlessBackend& backend, std::vector<KeyStep> steps);

// Runs `look` the first time the program waits with no key left, then feeds
// `then` to let it finish.
inline void when_waiting(pc::HeadlessBackend& backend, std::function<void()> look,
                         std::initializer_list<uint16_t> then) {
  script_steps(backend, {KeyStep{std::move(look), std::vector<uint16_t>(then)}});
}

// Input beside the keys: a mouse event at a screen cell.
inline pc::InputEvent key_input(uint16_t code) { return pc::InputEvent::of_key(code); }
inline pc::InputEvent click_at(int row, int column) {
  return pc::InputEvent::of_mouse(
      {pc::MouseAction::press, pc::MouseButton::left, static_cast<uint8_t>(row), static_cast<uint8_t>(column)});
}
inline pc::InputEvent wheel_turn(bool down) {
  return pc::InputEvent::of_mouse(
      {down ? pc::MouseAction::wheel_down : pc::MouseAction::wheel_up, pc::MouseButton::none, 12, 40});
}

// What a screen did with one script: the screen at every wait and the one
// it left behind, the beeps, and what it returned.
struct Trace {
  std::vector<Screen> screens;
  std::size_t beeps = 0;
  int result = 0;
};

// Runs `screen` on a fresh machine, handing it one input at each wait after
// recording the screen; the script must be used up exactly.
Trace trace_inputs(pc::HeadlessBackend& backend, std::vector<pc::InputEvent> inputs,
                   const std::function<int()>& screen);

}  // namespace testsupport
