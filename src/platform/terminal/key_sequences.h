#pragma once
// What the escape sequences a terminal sends for keys and mouse clicks name:
// the keys of the "CSI n ~", "CSI x" and "SS3 x" forms, their modifiers, the
// keypad, and the SGR mouse report. The decoder's state machine gathers a
// sequence; these say what it means.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pc/input_event.h"

namespace terminal {

// The key of "CSI n ~" (Home, Ins, Del, End, PgUp, PgDn, F1-F10); 0 for none.
uint16_t tilde_key(unsigned n);
// The key named by the final letter of "CSI ... x" or "SS3 x"; 0 for none.
uint16_t letter_key(uint8_t final_byte);
// The key with an xterm modifier number, or 0 when that combination has no code.
uint16_t with_modifier(uint16_t key, unsigned modifier);

// The parameters of a sequence: up to two numeric fields separated by ';',
// an empty field meaning 1; ok is false when they can name no key.
struct CsiParams {
  unsigned value[2] = {1, 1};
  unsigned count = 0;
  bool ok = true;
};

CsiParams parse_params(std::string_view text);
// The modifier of a letter key (0: the parameters name no key).
unsigned letter_modifier(const CsiParams& p);
// The character of an application keypad key "SS3 x"; 0 for none.
uint8_t keypad_key(uint8_t final_byte);
// The mouse event of an SGR report ("<b;x;y" with its final M or m), or nothing.
std::optional<pc::MouseEvent> sgr_mouse(std::string_view text, uint8_t final_byte);

}  // namespace terminal
