#include "platform/terminal/key_sequences.h"

#include "platform/pc/key_codes.h"
#include "platform/pc/video_frame.h"

namespace terminal {

using keycode::function_key;

// "CSI n ~" keys: VT220 numbering (xterm, tmux, screen, Linux console) plus
// rxvt's 7 and 8 for Home and End. 16 and 22 are gaps in the F-key run;
// 23 and 24 are F11 and F12, which the PC program does not use.
uint16_t tilde_key(unsigned n) {
  switch (n) {
    case 1:
    case 7: return keycode::home;
    case 2: return keycode::ins;
    case 3: return keycode::del;
    case 4:
    case 8: return keycode::end;
    case 5: return keycode::pgup;
    case 6: return keycode::pgdn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function_key(n - 11);
    default: return 0;
  }
}

// Keys named by the final letter of "CSI ... x" or "SS3 x".
uint16_t letter_key(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return keycode::up;
    case 'B': return keycode::down;
    case 'C': return keycode::right;
    case 'D': return keycode::left;
    case 'H': return keycode::home;
    case 'F': return keycode::end;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return function_key(final_byte - 'P' + 1u);
    default: return 0;
  }
}

// xterm modifier numbers are 1 + Shift 1 + Alt 2 + Ctrl 4. Of the modified
// keys only Ctrl+Home and Ctrl+End have codes the program reacts to.
uint16_t with_modifier(uint16_t key, unsigned modifier) {
  if (modifier == 1) return key;
  if (modifier == 5 && key == keycode::home) return keycode::ctrl_home;
  if (modifier == 5 && key == keycode::end) return keycode::ctrl_end;
  return 0;
}

CsiParams parse_params(std::string_view text) {
  CsiParams p;
  if (text.empty()) return p;
  unsigned number = 0;
  bool has_digits = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ';') {
      if (p.count == 2) return CsiParams{{1, 1}, 0, false};
      p.value[p.count++] = has_digits ? number : 1;
      number = 0;
      has_digits = false;
    } else if (text[i] >= '0' && text[i] <= '9') {
      if (number < 10000) number = number * 10 + static_cast<unsigned>(text[i] - '0');
      has_digits = true;
    } else {
      return CsiParams{{1, 1}, 0, false};  // private markers and sub-parameters name no key here
    }
  }
  return p;
}

// The modifier of a letter key: none for "x" and "1x", m for "1;mx" and for
// the older "mx" form. No terminal sends "1;1x" for a key, while a cursor
// position reply for the top-left corner reads "1;1R", so that names none.
unsigned letter_modifier(const CsiParams& p) {
  if (p.count == 0) return 1;
  if (p.count == 1) return p.value[0];
  return p.value[0] == 1 && p.value[1] >= 2 ? p.value[1] : 0;
}

// Application keypad keys sent as "SS3 x".
uint8_t keypad_key(uint8_t final_byte) {
  constexpr std::string_view kKeypad = "*+,-./0123456789";  // SS3 j to SS3 y
  if (final_byte >= 'j' && final_byte <= 'y') return static_cast<uint8_t>(kKeypad[final_byte - 'j']);
  switch (final_byte) {
    case 'M': return 13;
    case 'I': return 9;
    case ' ': return ' ';
    case 'X': return '=';
    default: return 0;
  }
}

// The SGR mouse report "CSI < b ; x ; y M" (press, wheel) or "... m"
// (release): b is the button (0-2, 64 and 65 for the wheel, plus 4, 8 and 16
// for Shift, Alt and Ctrl, plus 32 for motion), x and y count from 1. Only
// presses, releases and the vertical wheel on the 80 x 25 screen are events;
// motion, other buttons, codes past the form's eight bits (256 and up, which
// no terminal sends) and places past the screen give nothing.
std::optional<pc::MouseEvent> sgr_mouse(std::string_view text, uint8_t final_byte) {
  if (text.empty() || text[0] != '<') return std::nullopt;
  unsigned field[3] = {};
  unsigned count = 0;
  bool has_digits = false;
  for (size_t i = 1; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ';') {
      if (!has_digits || count == 3) return std::nullopt;
      ++count;
      has_digits = false;
    } else if (text[i] >= '0' && text[i] <= '9') {
      if (count < 3 && field[count] < 10000) field[count] = field[count] * 10 + static_cast<unsigned>(text[i] - '0');
      has_digits = true;
    } else {
      return std::nullopt;
    }
  }
  const unsigned b = field[0], x = field[1], y = field[2];
  if (count != 3 || x < 1 || y < 1 || x > pc::kScreenColumns || y > pc::kScreenRows) return std::nullopt;
  if (b > 255 || (b & (32 | 128)) != 0) return std::nullopt;  // not a button code, motion, buttons past the fifth
  pc::MouseEvent event;
  event.row = static_cast<uint8_t>(y - 1);
  event.column = static_cast<uint8_t>(x - 1);
  const bool pressed = final_byte == 'M';
  if ((b & 64) != 0) {
    if (!pressed || (b & 3) > 1) return std::nullopt;  // wheels report no release; 66, 67 turn sideways
    event.action = (b & 3) == 0 ? pc::MouseAction::wheel_up : pc::MouseAction::wheel_down;
    event.button = pc::MouseButton::none;
    return event;
  }
  if ((b & 3) == 3) return std::nullopt;  // "no button" has no place in this form
  event.action = pressed ? pc::MouseAction::press : pc::MouseAction::release;
  event.button = static_cast<pc::MouseButton>(b & 3);
  return event;
}

}  // namespace terminal
