#pragma once
#include <cstdint>

// Answers every DOS critical error with Ignore, so DOS never prints its own
// prompt over the screen; the failing operation reports its own message.
uint8_t critical_error_handler(uint16_t device_word, uint16_t error_code);
// 1 installs critical_error_handler and keeps the previous handler; 0 puts the kept one back.
void set_critical_handler(int install);
