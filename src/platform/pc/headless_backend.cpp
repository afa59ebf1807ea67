#include "platform/pc/headless_backend.h"

namespace pc {

void HeadlessBackend::present(const VideoFrame& frame) {
  last_frame_ = frame;
  ++presents_;
  if (record_frames_) frames_.push_back(frame);
}

uint16_t HeadlessBackend::wait_key() {
  ++key_waits_;
  if (keys_.empty() && exhausted_hook_) {
    // The hook may push keys; a hook that pushes none ends the script.
    if (!exhausted_hook_() || keys_.empty()) throw KeysExhausted();
  }
  if (keys_.empty()) throw KeysExhausted();
  uint16_t code = keys_.front();
  keys_.pop_front();
  // Waiting for a key takes a moment of virtual time, as a person would.
  clock_us_ += 1000;
  return code;
}

}  // namespace pc
