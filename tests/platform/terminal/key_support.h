#pragma once
// Key codes as the PC keyboard BIOS reports them, and small helpers that run
// bytes through a KeyDecoder and read back its keys or its mouse events.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace keys {

constexpr uint16_t kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00, kF5 = 0x3F00;
constexpr uint16_t kF6 = 0x4000, kF7 = 0x4100, kF8 = 0x4200, kF9 = 0x4300, kF10 = 0x4400;
constexpr uint16_t kHome = 0x4700, kUp = 0x4800, kPgUp = 0x4900, kLeft = 0x4B00, kRight = 0x4D00;
constexpr uint16_t kEnd = 0x4F00, kDown = 0x5000, kPgDn = 0x5100, kIns = 0x5200, kDel = 0x5300;
constexpr uint16_t kCtrlEnd = 0x7500, kCtrlHome = 0x7700;
constexpr uint16_t kEsc = 27;

// A code the decoder may ever produce: a character byte or one of the listed keys.
inline bool is_valid_code(uint16_t code) {
  if (code >= 1 && code <= 255) return true;
  for (uint16_t k : {kF1, kF2,   kF3,   kF4,    kF5,  kF6,   kF7,   kF8,  kF9,  kF10,     kHome,
                     kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel, kCtrlEnd, kCtrlHome}) {
    if (code == k) return true;
  }
  return false;
}

// A mouse event the decoder may ever produce: on the 80 x 25 screen, a wheel without a button.
inline bool is_valid_mouse(const pc::MouseEvent& m) {
  const bool wheel = m.action == pc::MouseAction::wheel_up || m.action == pc::MouseAction::wheel_down;
  return m.row < 25 && m.column < 80 && wheel == (m.button == pc::MouseButton::none);
}

inline bool all_valid(const terminal::InputQueue& q) {
  for (const pc::InputEvent& e : q)
    if (e.is_mouse ? !is_valid_mouse(e.mouse) : !is_valid_code(e.key)) return false;
  return true;
}

// The key codes among the events; mouse events are read with decode_mouse.
inline std::vector<uint16_t> to_vector(const terminal::InputQueue& q) {
  std::vector<uint16_t> codes;
  for (const pc::InputEvent& e : q)
    if (!e.is_mouse) codes.push_back(e.key);
  return codes;
}

inline const uint8_t* bytes_of(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Feeds everything at once, then lets the terminal fall silent.
inline std::vector<uint16_t> decode(std::string_view input, bool utf8 = true) {
  terminal::KeyDecoder decoder(utf8);
  terminal::InputQueue out;
  decoder.feed(bytes_of(input), input.size(), out);
  if (decoder.pending()) decoder.timeout(out);
  return to_vector(out);
}

// The same input one byte per read.
inline std::vector<uint16_t> decode_bytewise(std::string_view input, bool utf8 = true) {
  terminal::KeyDecoder decoder(utf8);
  terminal::InputQueue out;
  for (size_t i = 0; i < input.size(); ++i) decoder.feed(bytes_of(input) + i, 1, out);
  if (decoder.pending()) decoder.timeout(out);
  return to_vector(out);
}

// Everything the input gives, keys and mouse events in order, read as a
// short text: a key as its code, a mouse event as "press left 4,9" (row,
// column), "release right 0,0", "wheel up 24,79" or "wheel down ...".
// One byte per read when bytewise.
inline std::vector<std::string> decode_all(std::string_view input, bool bytewise = false) {
  terminal::KeyDecoder decoder;
  terminal::InputQueue out;
  if (bytewise) {
    for (size_t i = 0; i < input.size(); ++i) decoder.feed(bytes_of(input) + i, 1, out);
  } else {
    decoder.feed(bytes_of(input), input.size(), out);
  }
  if (decoder.pending()) decoder.timeout(out);
  std::vector<std::string> seen;
  for (const pc::InputEvent& e : out) {
    if (!e.is_mouse) {
      seen.push_back(std::to_string(e.key));
      continue;
    }
    static constexpr const char* kActions[] = {"press", "release", "wheel up", "wheel down"};
    static constexpr const char* kButtons[] = {" left", " middle", " right", ""};
    seen.push_back(std::string(kActions[static_cast<int>(e.mouse.action)]) +
                   kButtons[static_cast<int>(e.mouse.button)] + " " + std::to_string(e.mouse.row) + "," +
                   std::to_string(e.mouse.column));
  }
  return seen;
}

}  // namespace keys
