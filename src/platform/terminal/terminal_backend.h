#pragma once
// The real backend: shows video memory on the terminal through ncursesw and
// turns terminal input into BIOS key codes and mouse events. The terminal is
// taken over on the first screen or key operation (alternate screen, raw
// mode, mouse reporting) and given back as it was by the destructor or by the
// signal handlers, and taken again when the program continues after a stop.
// Mouse reporting is asked for only from a terminal that has a mouse, and
// stays off when the environment has CLKBX_MOUSE=0, so that the terminal's
// own text selection keeps working (mouse_support.h). While the terminal is
// too small for the screen, keys and clicks are dropped.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/backend.h"
#include "platform/terminal/key_decoder.h"

struct screen;  // ncurses

namespace terminal {

// Thrown when the terminal's input is gone (end of file or a read error).
class TerminalClosed : public std::exception {
 public:
  const char* what() const noexcept override { return "terminal input closed"; }
};

// Thrown when the terminal library cannot set up the screen (or the program
// cannot watch for its signals); nothing of the terminal has been taken.
class TerminalSetupFailed : public std::exception {
 public:
  const char* what() const noexcept override { return "clkbx: cannot set up the terminal."; }
};

class TerminalBackend final : public pc::Backend {
 public:
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Why the program cannot run on this terminal (not a terminal, or smaller
  // than 80 x 25), or nothing when it can.
  static std::optional<std::string> unusable_reason();

  bool has_color() const override { return colors_ >= 8; }
  void present(const pc::VideoFrame& frame) override;
  bool key_ready() override;
  bool take_key(uint16_t code) override;
  pc::InputEvent wait_input() override;
  uint64_t now_us() override;
  void sleep_us(uint64_t us) override;
  void ring_bell(uint32_t frequency_hz) override;
  uint8_t dos_major_version() const override { return 5; }
  uint8_t dos_minor_version() const override { return 0; }
  uint16_t largest_free_paragraphs() const override;

 private:
  void start();
  void stop();
  // Reads what the terminal sent, waiting at most timeout_ms (-1: no limit).
  void pump_input(int timeout_ms);
  void handle_resize();
  void drop_unseen_input();
  void show_size_notice(int rows, int columns);
  // Acts on the signals noted since the last look: a continue or a resize.
  void service_signals();
  void take_back();
  // Asks the terminal for mouse reports, or stops them; only when the mouse is wanted.
  void report_mouse(bool on);
  // Takes mouse events off the front of the queue.
  void drop_mouse_events();
  void draw_cell(int row, int column, uint16_t cell);
  // The curses attributes and color pair of a cell's attribute byte.
  void cell_style(uint16_t cell, unsigned& attrs, short& pair);
  // Draws a host text over its cells; false when this terminal cannot show it.
  bool draw_host_text(const pc::HostText& text);
  void apply_cursor(const pc::VideoFrame& frame);
  short color_pair(int foreground, int background);

  int colors_ = 0;
  bool utf8_ = true;
  bool started_ = false;
  bool mouse_ = false;         // mouse reports asked for (mouse_support.h)
  bool setup_failed_ = false;  // start threw: nothing is shown any more
  bool too_small_ = false;     // smaller than the screen: a notice shows instead
  KeyDecoder decoder_;
  InputQueue keys_;
  uint64_t last_input_us_ = 0;
  pc::VideoFrame shown_{};
  std::vector<pc::HostText> texts_shown_;  // drawn over their cells at the last present
  bool shown_valid_ = false;
  int cursor_shape_sent_ = -1;  // 2 block, 4 underline, -1 none yet
  std::array<short, 256> pairs_{};
  short next_pair_ = 1;
  bool pair_table_direct_ = false;
  ::screen* screen_ = nullptr;  // the ncurses SCREEN
};

}  // namespace terminal
