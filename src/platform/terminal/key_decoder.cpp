#include "platform/terminal/key_decoder.h"

#include <string_view>

#include "platform/pc/key_codes.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/key_sequences.h"

namespace terminal {
namespace {

using keycode::function_key;

constexpr uint8_t kBel = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel7F = 0x7F;

void push_key(InputQueue& out, uint16_t code) { out.push_back(pc::InputEvent::of_key(code)); }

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
    case State::Ground: ground(b, out); return;
    case State::Char:
    case State::AltChar: in_char(b, out); return;
    case State::Esc: escape(b, out); return;
    case State::Csi: in_csi(b, out); return;
    case State::LinuxFn:
      if (sequence_control(b, out)) return;
      state_ = State::Ground;
      if (b >= 'A' && b <= 'E') push_key(out, function_key(b - 'A' + 1u));
      return;
    case State::Ss3: in_ss3(b, out); return;
    case State::Mouse:
      if (--mouse_left_ == 0) state_ = State::Ground;
      return;
    case State::String:
    case State::StringEsc: in_string(b, out); return;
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
    case '[': begin_sequence(State::Csi); return;
    case 'O': begin_sequence(State::Ss3); return;
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_': begin_sequence(State::String); return;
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
      case 0x90:
      case 0x98:
      case 0x9D:
      case 0x9E:
      case 0x9F: begin_sequence(State::String); break;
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
  CsiParams p = parse_params({params_.data(), params_len_});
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
  CsiParams p = parse_params({params_.data(), params_len_});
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
