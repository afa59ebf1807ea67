#pragma once
// Turns the bytes a terminal in raw mode sends for keystrokes into the key
// codes the PC keyboard BIOS gives: the code page 437 character when there is
// one, otherwise the scan code * 256 (F1 3B00h, Up 4800h, Ctrl+Home 7700h ...).
//
// The escape sequences of xterm, tmux/screen, rxvt and the Linux console are
// understood, and mouse reports in the SGR form ("CSI < b ; x ; y M" or "m")
// become mouse events. Sequences for keys the PC program has no use for (F11,
// shifted or Alt keys, other mouse reports, focus reports, paste markers,
// terminal replies) are swallowed whole so that none of their bytes is ever
// typed as text. The
// decoder keeps no history beyond a few bytes, so a runaway sequence costs no
// memory; it is simply dropped at the next pause.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/pc/input_event.h"

namespace terminal {

using InputQueue = std::deque<pc::InputEvent>;

class KeyDecoder {
 public:
  // utf8 false: bytes 80h and up are Latin-1 characters.
  explicit KeyDecoder(bool utf8 = true);

  // Decodes the bytes and appends every finished key and mouse event to out.
  void feed(const uint8_t* data, size_t n, InputQueue& out);

  // True while a partial sequence or a lone Esc waits for more bytes.
  bool pending() const { return state_ != State::Ground; }

  // The caller saw no input for a while (50 ms) during pending(): a lone Esc
  // is the Esc key (27); any other unfinished sequence is dropped.
  // The name is in parentheses because curses defines a timeout() macro;
  // code that includes curses calls it as (decoder.timeout)(out).
  void(timeout)(InputQueue& out);

 private:
  enum class State : uint8_t {
    Ground,     // between keys
    Char,       // inside a multi-byte UTF-8 character
    Esc,        // after ESC
    AltChar,    // after ESC and the lead byte of a UTF-8 character (Alt+letter)
    Csi,        // ESC [
    LinuxFn,    // ESC [ [  (Linux console F1-F5)
    Ss3,        // ESC O
    Mouse,      // ESC [ M and its three raw report bytes (the old form, swallowed)
    String,     // OSC, DCS, SOS, PM, APC: up to BEL or ST
    StringEsc,  // ESC inside such a string
  };

  void step(uint8_t b, InputQueue& out);
  void in_char(uint8_t b, InputQueue& out);
  void in_csi(uint8_t b, InputQueue& out);
  void in_ss3(uint8_t b, InputQueue& out);
  void in_string(uint8_t b, InputQueue& out);
  void ground(uint8_t b, InputQueue& out);
  void escape(uint8_t b, InputQueue& out);
  void character(char32_t c, InputQueue& out);
  void begin_sequence(State s);
  bool utf8_lead(uint8_t b);
  bool utf8_next(uint8_t b);
  void add_param(uint8_t b);
  bool sequence_control(uint8_t b, InputQueue& out);
  void finish_csi(uint8_t final_byte, InputQueue& out);
  void finish_ss3(uint8_t final_byte, InputQueue& out);

  bool utf8_;
  State state_ = State::Ground;

  // The UTF-8 character being assembled: value so far, bytes still due and
  // the range the next byte must lie in (excludes overlong forms and surrogates).
  char32_t code_ = 0;
  uint8_t due_ = 0;
  uint8_t next_low_ = 0x80;
  uint8_t next_high_ = 0xBF;

  // Parameter bytes of the CSI or SS3 under way. Only short ones can name a
  // key, so longer ones are counted as unusable rather than stored.
  std::array<char, 16> params_{};
  uint8_t params_len_ = 0;
  uint8_t seen_ = 0;       // bytes after the introducer, saturating
  bool unusable_ = false;  // too long, or bytes in an order no key sends
  bool intermediate_ = false;
  bool digits_only_ = true;  // all parameter bytes so far are digits (rxvt's "CSI n $")

  uint8_t mouse_left_ = 0;
  bool string_c2_ = false;  // last string byte was C2h (a UTF-8 C1 control may follow)
};

}  // namespace terminal
