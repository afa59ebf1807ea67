#include "platform/terminal/key_decoder.h"

#include <optional>
#include <string_view>

#include "platform/pc/key_codes.h"
#include "platform/pc/video_frame.h"
#include "platform/terminal/cp437.h"

namespace terminal {
namespace {

using keycode::function_key;

constexpr uint8_t kBel = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel7F = 0x7F;

// "CSI n ~" keys: VT220 numbering (xterm, tmux, screen, Linux console) plus
// rxvt's 7 and 8 for Home and End. 16 and 22 are gaps in the F-key run;
// 23 and 24 are F11 and F12, which the PC program does not use.
constexpr uint16_t tilde_key(unsigned n) {
  switch (n) {
    case 1: case 7: return keycode::home;
    case 2: return keycode::ins;
    case 3: return keycode::del;
    case 4: case 8: return keycode::end;
    case 5: return keycode::pgup;
    case 6: return keycode::pgdn;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
    default: return 0;
  }
}

// Keys named by the final letter of "CSI ... x" or "SS3 x".
constexpr uint16_t letter_key(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return keycode::up;
    case 'B': return keycode::down;
    case 'C': return keycode::right;
    case 'D': return keycode::left;
    case 'H': return keycode::home;
    case 'F': return keycode::end;
    case 'P': case 'Q': case 'R': case 'S': return function_key(final_byte - 'P' + 1u);
    default: return 0;
  }
}

// xterm modifier numbers are 1 + Shift 1 + Alt 2 + Ctrl 4. Of the modified
// keys only Ctrl+Home and Ctrl+End have codes the program reacts to.
constexpr uint16_t with_modifier(uint16_t key, unsigned modifier) {
  if (modifier == 1) return key;
  if (modifier == 5 && key == keycode::home) return keycode::ctrl_home;
  if (modifier == 5 && key == keycode::end) return keycode::ctrl_end;
  return 0;
}

// Up to two numeric fields separated by ';'; an empty field means 1.
struct Params {
  unsigned value[2] = {1, 1};
  unsigned count = 0;
  bool ok = true;
};

Params parse_params(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  unsigned number = 0;
  bool has_digits = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ';') {
      if (p.count == 2) return Params{{1, 1}, 0, false};
      p.value[p.count++] = has_digits ? number : 1;
      number = 0;
      has_digits = false;
    } else if (text[i] >= '0' && text[i] <= '9') {
      if (number < 10000) number = number * 10 + static_cast<unsigned>(text[i] - '0');
      has_digits = true;
    } else {
      return Params{{1, 1}, 0, false};  // private markers and sub-parameters name no key here
    }
  }
  return p;
}

// The modifier of a letter key: none for "x" and "1x", m for "1;mx" and for
// the older "mx" form. No terminal sends "1;1x" for a key, while a cursor
// position reply for the top-left corner reads "1;1R", so that names none.
unsigned letter_modifier(const Params& p) {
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

void push_key(InputQueue& out, uint16_t code) { out.push_back(pc::InputEvent::of_key(code)); }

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

}  // namespace

KeyDecoder::KeyDecoder(bool utf8) : utf8_(utf8) {}

void KeyDecoder::feed(const uint8_t* data, size_t n, InputQueue& out) {
  for (size_t i = 0; i < n; ++i) step(data[i], out);
}

void(KeyDecoder::timeout)(InputQueue& out) {
  if (state_ == State::Esc) push_key(out, kEsc);
  state_ = State::Ground;
}

void KeyDecoder::begin_sequence(State s) {
  state_ = s;
  params_len_ = 0;
  seen_ = 0;
  unusable_ = false;
  intermediate_ = false;
  digits_only_ = true;
  string_c2_ = false;
}

// Sets up the character that lead byte b starts; false when b cannot start one.
// The allowed range of the second byte keeps out overlong forms, surrogates
// and code points past 10FFFFh, so a bad character is noticed at the first
// wrong byte and no valid byte after it is lost.
bool KeyDecoder::utf8_lead(uint8_t b) {
  next_low_ = 0x80;
  next_high_ = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    code_ = b & 0x1Fu;
    due_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    code_ = b & 0x0Fu;
    due_ = 2;
    if (b == 0xE0) next_low_ = 0xA0;
    if (b == 0xED) next_high_ = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    code_ = b & 0x07u;
    due_ = 3;
    if (b == 0xF0) next_low_ = 0x90;
    if (b == 0xF4) next_high_ = 0x8F;
  } else {
    return false;
  }
  return true;
}

// Adds continuation byte b to the character; false when b does not belong to it.
bool KeyDecoder::utf8_next(uint8_t b) {
  if (b < next_low_ || b > next_high_) return false;
  code_ = (code_ << 6) | (b & 0x3Fu);
  next_low_ = 0x80;
  next_high_ = 0xBF;
  --due_;
  return true;
}

void KeyDecoder::step(uint8_t b, InputQueue& out) {
  switch (state_) {
    case State::Ground:
      ground(b, out);
      return;
    case State::Char:
    case State::AltChar:
      in_char(b, out);
      return;
    case State::Esc:
      escape(b, out);
      return;
    case State::Csi:
      in_csi(b, out);
      return;
    case State::LinuxFn:
      if (sequence_control(b, out)) return;
      state_ = State::Ground;
      if (b >= 'A' && b <= 'E') push_key(out, function_key(b - 'A' + 1u));
      return;
    case State::Ss3:
      in_ss3(b, out);
      return;
    case State::Mouse:
      if (--mouse_left_ == 0) state_ = State::Ground;
      return;
    case State::String:
    case State::StringEsc:
      in_string(b, out);
      return;
  }
}

// A continuation byte of a UTF-8 character, typed or after ESC.
void KeyDecoder::in_char(uint8_t b, InputQueue& out) {
  const bool typed = state_ == State::Char;
  if (!utf8_next(b)) {
    state_ = State::Ground;  // the broken character is dropped, b counts on its own
    ground(b, out);
  } else if (due_ == 0) {
    state_ = State::Ground;
    if (typed) character(code_, out);  // after ESC it was Alt+character: swallowed
  }
}

void KeyDecoder::in_csi(uint8_t b, InputQueue& out) {
  if (sequence_control(b, out)) return;
  if (seen_ == 0 && b == '[') {
    state_ = State::LinuxFn;
    return;
  }
  if (seen_ < 255) ++seen_;
  if (b >= 0x30 && b <= 0x3F) {
    add_param(b);
  } else if (b == '$' && !intermediate_ && digits_only_ && seen_ > 1) {
    state_ = State::Ground;  // rxvt's Shift+key form "CSI n $"
  } else if (b < 0x30) {
    intermediate_ = true;
  } else if (b == 'M' && seen_ == 1) {
    state_ = State::Mouse;  // X10 mouse report: three raw bytes follow
    mouse_left_ = 3;
  } else {
    state_ = State::Ground;
    finish_csi(b, out);
  }
}

void KeyDecoder::in_ss3(uint8_t b, InputQueue& out) {
  if (sequence_control(b, out)) return;
  if (b >= 0x30 && b <= 0x3F) {
    add_param(b);
  } else {
    state_ = State::Ground;
    finish_ss3(b, out);
  }
}

// A byte of an OSC, DCS, SOS, PM or APC string, or the byte after an ESC in one.
void KeyDecoder::in_string(uint8_t b, InputQueue& out) {
  if (state_ == State::StringEsc) {
    if (b == '\\') {
      state_ = State::Ground;  // ESC \ ends the string
    } else {
      escape(b, out);  // the ESC ended the string and starts something new
    }
    return;
  }
  if (b == kBel || b == kCan || b == kSub) {
    state_ = State::Ground;
  } else if (b == kEsc) {
    state_ = State::StringEsc;
  } else if (b == 0x9C && (!utf8_ || string_c2_)) {
    state_ = State::Ground;  // ST as an 8-bit control, or as UTF-8 C2h 9Ch
  }
  string_c2_ = b == 0xC2;
}

void KeyDecoder::ground(uint8_t b, InputQueue& out) {
  state_ = State::Ground;
  if (b == kEsc) {
    state_ = State::Esc;
  } else if (b == kDel7F || b == kBackspace) {
    push_key(out, kBackspace);  // terminals differ in which of the two Backspace sends
  } else if (b < 0x80) {
    if (b != 0) push_key(out, b);  // Ctrl+Space has no character byte on the PC
  } else if (!utf8_) {
    character(b, out);
  } else if (utf8_lead(b)) {
    state_ = State::Char;
  }  // else a stray continuation or a byte that never occurs in UTF-8: dropped
}

void KeyDecoder::escape(uint8_t b, InputQueue& out) {
  switch (b) {
    case kEsc:
      push_key(out, kEsc);  // the first ESC stood alone; the second may start a sequence
      state_ = State::Esc;
      return;
    case '[':
      begin_sequence(State::Csi);
      return;
    case 'O':
      begin_sequence(State::Ss3);
      return;
    case ']': case 'P': case 'X': case '^': case '_':
      begin_sequence(State::String);
      return;
    default:
      // Alt+key: the PC program has no use for it, so the pair is swallowed,
      // a multi-byte character whole.
      state_ = b >= 0x80 && utf8_ && utf8_lead(b) ? State::AltChar : State::Ground;
      return;
  }
}

// A character typed as itself, or an 8-bit control that starts a sequence.
void KeyDecoder::character(char32_t c, InputQueue& out) {
  if (c >= 0x80 && c < 0xA0) {
    switch (c) {
      case 0x9B: begin_sequence(State::Csi); break;
      case 0x8F: begin_sequence(State::Ss3); break;
      case 0x90: case 0x98: case 0x9D: case 0x9E: case 0x9F: begin_sequence(State::String); break;
      default: break;
    }
    return;
  }
  if (uint8_t ch = cp437_from_unicode(c); ch != 0) push_key(out, ch);
}

// Bytes that cannot be part of a CSI or SS3 sequence end it unfinished: ESC
// starts a new one, CAN and SUB just cancel it, anything else is a key of its own.
bool KeyDecoder::sequence_control(uint8_t b, InputQueue& out) {
  if (b >= 0x20 && b < 0x7F) return false;
  if (b == kEsc) {
    state_ = State::Esc;
  } else if (b == kCan || b == kSub) {
    state_ = State::Ground;
  } else {
    ground(b, out);
  }
  return true;
}

void KeyDecoder::add_param(uint8_t b) {
  if (b < '0' || b > '9') digits_only_ = false;
  if (intermediate_ || params_len_ == params_.size()) {
    unusable_ = true;  // too long for a key, or parameters after intermediates
  } else {
    params_[params_len_++] = static_cast<char>(b);
  }
}

void KeyDecoder::finish_csi(uint8_t final_byte, InputQueue& out) {
  if (unusable_ || intermediate_) return;
  if (final_byte == 'M' || final_byte == 'm') {
    if (auto mouse = sgr_mouse({params_.data(), params_len_}, final_byte)) {
      out.push_back(pc::InputEvent::of_mouse(*mouse));
      return;
    }
  }
  Params p = parse_params({params_.data(), params_len_});
  if (!p.ok) return;
  uint16_t key = 0;
  if (final_byte == '~') {
    if (p.count == 1) key = tilde_key(p.value[0]);
    if (p.count == 2 && p.value[1] >= 2) key = with_modifier(tilde_key(p.value[0]), p.value[1]);
  } else if (final_byte == '^') {
    if (p.count == 1) key = with_modifier(tilde_key(p.value[0]), 5);  // rxvt's Ctrl+key form
  } else {
    key = with_modifier(letter_key(final_byte), letter_modifier(p));
  }
  if (key != 0) push_key(out, key);
}

void KeyDecoder::finish_ss3(uint8_t final_byte, InputQueue& out) {
  if (unusable_) return;
  Params p = parse_params({params_.data(), params_len_});
  if (!p.ok) return;
  if (p.count == 0) {
    if (uint8_t ch = keypad_key(final_byte); ch != 0) {
      push_key(out, ch);
      return;
    }
  }
  if (uint16_t key = with_modifier(letter_key(final_byte), letter_modifier(p)); key != 0) push_key(out, key);
}

}  // namespace terminal
