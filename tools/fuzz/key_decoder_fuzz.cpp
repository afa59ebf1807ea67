// libFuzzer target for the terminal key decoder, built with -DCLKBX_FUZZ=ON
// (see CMakeLists.txt here for how to run it).
//
// Checks that every code is a character byte or a key the program knows, every
// mouse event on the 80 x 25 screen, that
// splitting the input into reads never changes the result, and that a pause
// always leaves the decoder idle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/terminal/key_decoder.h"

namespace {

bool is_valid_code(uint16_t code) {
  if (code >= 1 && code <= 255) return true;
  if (code >= 0x3B00 && code <= 0x4400 && (code & 0xFF) == 0) return true;  // F1-F10
  switch (code) {
    case 0x4700:
    case 0x4800:
    case 0x4900:
    case 0x4B00:
    case 0x4D00:
    case 0x4F00:
    case 0x5000:
    case 0x5100:
    case 0x5200:
    case 0x5300:
    case 0x7500:
    case 0x7700: return true;
    default: return false;
  }
}

bool is_valid(const pc::InputEvent& event) {
  if (!event.is_mouse) return is_valid_code(event.key);
  const pc::MouseAction action = event.mouse.action;
  const bool wheel = action == pc::MouseAction::wheel_up || action == pc::MouseAction::wheel_down;
  return event.mouse.row < 25 && event.mouse.column < 80 && wheel == (event.mouse.button == pc::MouseButton::none);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the input encoding and the size of the reads.
  bool utf8 = (data[0] & 1) != 0;
  size_t read_size = 1 + (data[0] >> 1) % 7;
  ++data;
  --size;

  terminal::KeyDecoder whole(utf8);
  terminal::KeyDecoder split(utf8);
  terminal::InputQueue whole_out;
  terminal::InputQueue split_out;
  whole.feed(data, size, whole_out);
  for (size_t pos = 0; pos < size; pos += read_size) {
    split.feed(data + pos, size - pos < read_size ? size - pos : read_size, split_out);
  }
  (whole.timeout)(whole_out);
  (split.timeout)(split_out);

  if (whole.pending() || split.pending() || whole_out != split_out) std::abort();
  for (const pc::InputEvent& event : whole_out) {
    if (!is_valid(event)) std::abort();
  }
  return 0;
}
