#pragma once
// Key codes as the BIOS keyboard service delivers them: the character byte of
// a keystroke when it is not 0, otherwise the scan code * 256. One table for
// the decoder that produces them and the screens that react to them; the
// names live in a namespace of lower-case words so that no library's macros
// (a terminal library defines KEY_UP and friends) can collide with them.
#include <cstdint>

namespace keycode {

constexpr uint16_t scan(unsigned code) { return static_cast<uint16_t>(code << 8); }

inline constexpr uint16_t ctrl_d = 4;
inline constexpr uint16_t backspace = 8;
inline constexpr uint16_t tab = 9;
inline constexpr uint16_t ctrl_k = 11;
inline constexpr uint16_t enter = 13;
inline constexpr uint16_t esc = 27;

// F1 to F10 have the consecutive scan codes 3Bh to 44h.
constexpr uint16_t function_key(unsigned n) { return scan(0x3A + n); }
inline constexpr uint16_t f1 = function_key(1);

inline constexpr uint16_t home = scan(0x47);
inline constexpr uint16_t up = scan(0x48);
inline constexpr uint16_t pgup = scan(0x49);
inline constexpr uint16_t left = scan(0x4B);
inline constexpr uint16_t right = scan(0x4D);
inline constexpr uint16_t end = scan(0x4F);
inline constexpr uint16_t down = scan(0x50);
inline constexpr uint16_t pgdn = scan(0x51);
inline constexpr uint16_t ins = scan(0x52);
inline constexpr uint16_t del = scan(0x53);
inline constexpr uint16_t ctrl_end = scan(0x75);
inline constexpr uint16_t ctrl_home = scan(0x77);

}  // namespace keycode
