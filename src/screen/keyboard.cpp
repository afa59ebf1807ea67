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

// AL is the character byte, AH the scan code; the scan code is kept only for
// keys without a character.
uint16_t key_code(uint16_t ax) {
  uint16_t character = ax & 0x00FF;
  return character != 0 ? character : static_cast<uint16_t>(ax & 0xFF00);
}

uint16_t to_upper(uint16_t code) {
  return code >= 'a' && code <= 'z' ? static_cast<uint16_t>(code - ('a' - 'A')) : code;
}

// Runs the context help for F1 and says so; inside help F1 is an ordinary key.
bool ran_context_help(uint16_t code) {
  if (code != keycode::f1 || help_open != 0) return false;
  HelpOpenGuard guard;
  if (context_help_handler != nullptr) context_help_handler();
  return true;
}

}  // namespace

void set_context_help_handler(ContextHelpHandler handler) { context_help_handler = handler; }

uint16_t bios_read_key() { return key_code(pc::bios_keyboard_read()); }

int key_waiting() { return pc::bios_keyboard_ready() ? 1 : 0; }

bool take_waiting_key(uint16_t code) { return pc::bios_keyboard_take(code); }

uint16_t read_key() {
  for (;;) {
    uint16_t code = bios_read_key();
    if (!ran_context_help(code)) return code;
  }
}

uint16_t read_key_upper() { return to_upper(read_key()); }

pc::InputEvent read_input_upper() {
  for (;;) {
    pc::InputEvent input = pc::read_input();
    if (input.is_mouse) return input;
    input.key = key_code(input.key);
    if (!ran_context_help(input.key)) return pc::InputEvent::of_key(to_upper(input.key));
  }
}
