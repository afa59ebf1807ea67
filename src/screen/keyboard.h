#pragma once
// Key input through the BIOS keyboard service. Every screen reads its keys
// through read_key, which turns F1 into context help in this one place.
#include <cstdint>

// Key codes: the character byte of a keystroke when it is not 0, otherwise
// the BIOS scan code * 256.
inline constexpr uint16_t KEY_BACKSPACE = 8;
inline constexpr uint16_t KEY_TAB = 9;
inline constexpr uint16_t KEY_ENTER = 13;
inline constexpr uint16_t KEY_ESC = 27;
inline constexpr uint16_t KEY_F1 = 0x3B00;
inline constexpr uint16_t KEY_HOME = 0x4700;
inline constexpr uint16_t KEY_UP = 0x4800;
inline constexpr uint16_t KEY_PGUP = 0x4900;
inline constexpr uint16_t KEY_LEFT = 0x4B00;
inline constexpr uint16_t KEY_RIGHT = 0x4D00;
inline constexpr uint16_t KEY_END = 0x4F00;
inline constexpr uint16_t KEY_DOWN = 0x5000;
inline constexpr uint16_t KEY_PGDN = 0x5100;
inline constexpr uint16_t KEY_INS = 0x5200;
inline constexpr uint16_t KEY_DEL = 0x5300;
inline constexpr uint16_t KEY_CTRL_END = 0x7500;
inline constexpr uint16_t KEY_CTRL_HOME = 0x7700;

// 1 while read_key is running the context help: an F1 inside help is then
// handed back to the help viewer instead of opening help again.
extern uint16_t help_open;

// Shows the context help for the current help location and returns when the
// user leaves it. The help layer installs its handler at start-up; with no
// handler installed, F1 is swallowed.
using ContextHelpHandler = void (*)();
void set_context_help_handler(ContextHelpHandler handler);

// Waits for the next keystroke and returns its key code.
uint16_t bios_read_key();
// 1 when a keystroke is waiting (it stays in the buffer), 0 otherwise.
int key_waiting();
// The next key code; F1 runs the context help and is never returned
// (except inside help itself).
uint16_t read_key();
// As read_key, with 'a'..'z' turned into 'A'..'Z'; every other code unchanged.
uint16_t read_key_upper();
