#include "platform/pc/headless_backend.h"

namespace pc {

void HeadlessBackend::present(const VideoFrame& frame) {
  last_frame_ = frame;
  ++presents_;
  if (record_frames_) frames_.push_back(frame);
}

InputEvent HeadlessBackend::wait_input() {
  ++key_waits_;
  if (keys_.empty() && exhausted_hook_) {
    // The hook may push input; a hook that pushes none ends the script.
    if (!exhausted_hook_() || keys_.empty()) throw KeysExhausted();
  }
  if (keys_.empty()) throw KeysExhausted();
  InputEvent event = keys_.front();
  keys_.pop_front();
  // Waiting for input takes a moment of virtual time, as a person would.
  clock_us_ += 1000;
  return event;
}

bool HeadlessBackend::key_ready() {
  while (!keys_.empty() && keys_.front().is_mouse) keys_.pop_front();
  return !keys_.empty();
}

bool HeadlessBackend::take_key(uint16_t code) {
  for (auto at = keys_.begin(); at != keys_.end(); ++at) {
    if (at->is_mouse || at->key != code) continue;
    keys_.erase(at);
    return true;
  }
  return false;
}

}  // namespace pc
