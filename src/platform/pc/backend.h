#pragma once
// The one seam between the substitute PC and the outside world. The terminal
// backend shows video memory on a real terminal and reads real keys and
// mouse events; the headless backend serves tests with scripted input and a
// virtual clock.
#include <cstdint>

#include "platform/pc/input_event.h"
#include "platform/pc/video_frame.h"

namespace pc {

class Backend {
 public:
  virtual ~Backend() = default;

  // Whether the display can show colors: decides video mode 3 or 7.
  virtual bool has_color() const = 0;

  // Shows the frame. Only cells that differ from the last presented frame
  // need to be sent.
  virtual void present(const VideoFrame& frame) = 0;

  // Waits for the next key code (character byte, or scan code * 256). Mouse
  // events on the way are dropped: a screen that reads keys has no use for them.
  uint16_t wait_key();
  // True when a key code is ready; never blocks and never takes the key.
  // Mouse events ahead of it are dropped, as wait_key would.
  virtual bool key_ready() = 0;
  // Takes the first waiting key whose code is `code` out of the buffer, and
  // tells whether there was one; every other key stays where it was, in
  // order. Never blocks.
  virtual bool take_key(uint16_t code) = 0;
  // Waits for the next key or mouse event, in the order they came.
  virtual InputEvent wait_input() = 0;

  // Monotonic time in microseconds, and a sleep that does not spin.
  virtual uint64_t now_us() = 0;
  virtual void sleep_us(uint64_t us) = 0;

  // The speaker was switched on with a tone programmed.
  virtual void ring_bell(uint32_t frequency_hz) = 0;

  // DOS services that depend on the host.
  virtual uint8_t dos_major_version() const = 0;
  virtual uint8_t dos_minor_version() const = 0;
  virtual uint16_t largest_free_paragraphs() const = 0;
};

}  // namespace pc
