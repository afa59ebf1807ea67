#include "screen/keyboard.h"

#include "platform/pc/pc.h"

uint16_t help_open = 0;

namespace {

ContextHelpHandler context_help_handler = nullptr;

// Clears help_open however the help viewer is left, so that a failure inside
// help cannot lock F1 out for the rest of the run.
class HelpOpenGuard {
 public:
  HelpOpenGuard() { help_open = 1; }
  ~HelpOpenGuard() { help_open = 0; }
  HelpOpenGuard(const HelpOpenGuard&) = delete;
  HelpOpenGuard& operator=(const HelpOpenGuard&) = delete;
};

}  // namespace

void set_context_help_handler(ContextHelpHandler handler) { context_help_handler = handler; }

uint16_t bios_read_key() {
  // AL is the character byte, AH the scan code; the scan code is kept only
  // for keys without a character.
  uint16_t ax = pc::bios_keyboard_read();
  uint16_t character = ax & 0x00FF;
  return character != 0 ? character : static_cast<uint16_t>(ax & 0xFF00);
}

int key_waiting() { return pc::bios_keyboard_ready() ? 1 : 0; }

uint16_t read_key() {
  for (;;) {
    uint16_t code = bios_read_key();
    if (code != keycode::f1 || help_open != 0) return code;
    HelpOpenGuard guard;
    if (context_help_handler != nullptr) context_help_handler();
  }
}

uint16_t read_key_upper() {
  uint16_t code = read_key();
  if (code >= 'a' && code <= 'z') code = static_cast<uint16_t>(code - ('a' - 'A'));
  return code;
}
