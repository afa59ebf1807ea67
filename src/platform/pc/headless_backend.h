#pragma once
// The backend for tests: keys and mouse events come from a script, time is a
// virtual clock that sleeping advances, and everything the program shows or
// sounds is kept for the test to read back.
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/pc/backend.h"

namespace pc {

// Thrown when the program waits for a key and the script has none left: a
// test never hangs on a missing key.
class KeysExhausted : public std::runtime_error {
 public:
  KeysExhausted() : std::runtime_error("headless: the program waits for a key but the test scripted no more keys") {}
};

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend() = default;

  // ---- Script ----
  void push_key(uint16_t code) { keys_.push_back(InputEvent::of_key(code)); }
  void push_keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t code : codes) push_key(code);
  }
  void push_text(std::string_view text) {
    for (char c : text) push_key(static_cast<uint8_t>(c));
  }
  void push_mouse(MouseEvent event) { keys_.push_back(InputEvent::of_mouse(event)); }
  // Scripted keys and mouse events not taken yet.
  size_t keys_left() const { return keys_.size(); }
  // Called when the program waits and no input is left; it may push more
  // (after looking at the screen) and return true, or return false to fail.
  void on_keys_exhausted(std::function<bool()> hook) { exhausted_hook_ = std::move(hook); }

  // ---- Machine settings ----
  void set_color(bool color) { color_ = color; }
  void set_dos_version(uint8_t major, uint8_t minor) {
    dos_major_ = major;
    dos_minor_ = minor;
  }
  void set_free_paragraphs(uint16_t paragraphs) { free_paragraphs_ = paragraphs; }
  // Keep a copy of every presented frame (off by default: frames are large).
  void record_frames(bool on) { record_frames_ = on; }

  // ---- Read back ----
  const VideoFrame& last_frame() const { return last_frame_; }
  const std::vector<VideoFrame>& frames() const { return frames_; }
  int presents() const { return presents_; }
  const std::vector<uint32_t>& beeps() const { return beeps_; }
  uint64_t clock_us() const { return clock_us_; }
  int key_waits() const { return key_waits_; }

  // ---- Backend ----
  bool has_color() const override { return color_; }
  void present(const VideoFrame& frame) override;
  bool key_ready() override;
  bool take_key(uint16_t code) override;
  InputEvent wait_input() override;
  uint64_t now_us() override { return clock_us_; }
  void sleep_us(uint64_t us) override { clock_us_ += us; }
  void ring_bell(uint32_t frequency_hz) override { beeps_.push_back(frequency_hz); }
  uint8_t dos_major_version() const override { return dos_major_; }
  uint8_t dos_minor_version() const override { return dos_minor_; }
  uint16_t largest_free_paragraphs() const override { return free_paragraphs_; }

 private:
  std::deque<InputEvent> keys_;
  std::function<bool()> exhausted_hook_;
  bool color_ = true;
  uint8_t dos_major_ = 5;
  uint8_t dos_minor_ = 0;
  uint16_t free_paragraphs_ = 0xFFFF;
  bool record_frames_ = false;
  VideoFrame last_frame_{};
  std::vector<VideoFrame> frames_;
  int presents_ = 0;
  int key_waits_ = 0;
  std::vector<uint32_t> beeps_;
  // Starts away from zero so that tick arithmetic is not tested only at its origin.
  uint64_t clock_us_ = 1'000'000;
};

}  // namespace pc
