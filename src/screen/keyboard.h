#pragma once
// Key input through the BIOS keyboard service. Every screen reads its keys
// through read_key, which turns F1 into context help in this one place. A
// screen that answers the mouse as well reads through read_input_upper.
#include <cstdint>

#include "platform/pc/input_event.h"
#include "platform/pc/key_codes.h"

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
// Takes the first waiting keystroke with this key code out of the buffer
// and tells whether there was one; every other key waits, in order, for the
// next prompt. Never waits itself.
bool take_waiting_key(uint16_t code);
// The next key code; F1 runs the context help and is never returned
// (except inside help itself).
uint16_t read_key();
// As read_key, with 'a'..'z' turned into 'A'..'Z'; every other code unchanged.
uint16_t read_key_upper();
// As read_key_upper, but a mouse event is returned too, in the order it came.
pc::InputEvent read_input_upper();
