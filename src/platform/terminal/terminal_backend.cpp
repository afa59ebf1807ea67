// The backend's session: taking the terminal over and giving it back, after
// a stop and on signals, and the host services beside the screen.
#include "platform/terminal/terminal_backend.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos/retry_on_eintr.h"
#include "platform/terminal/curses_headers.h"
#include "platform/terminal/mouse_support.h"
#include "platform/terminal/terminal_control.h"
#include "platform/terminal/terminal_signals.h"

namespace terminal {
namespace {

// Button presses, releases and the wheel (1000), reported in the SGR form
// (1006), which has no limit on the position and tells releases apart. Off in
// the reverse order.
constexpr const char* kMouseReportsOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kMouseReportsOff = "\x1b[?1006l\x1b[?1000l";

// Leaves the program's screen: mouse reports off, attributes off, cursor
// shown in the user's shape, alternate screen off.
std::string restore_sequence(bool mouse) {
  std::string sequence = mouse ? kMouseReportsOff : "";
  for (const char* name : {"sgr0", "cnorm"})
    if (const char* value = capability(name)) sequence += value;
  sequence += cursor_style_reset();
  if (const char* value = capability("rmcup")) sequence += value;
  return sequence;
}

uint64_t monotonic_us() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// NO_COLOR set and not empty, the common way to ask programs for no color.
bool color_refused() {
  const char* no_color = std::getenv("NO_COLOR");
  return no_color != nullptr && no_color[0] != '\0';
}

}  // namespace

std::optional<std::string> TerminalBackend::unusable_reason() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    return "clkbx: standard input and output must be a terminal.";
  // Without a usable terminal description nothing could be drawn, and the
  // terminal would stay in line mode echoing every key while the program waits.
  int error = 0;
  bool described = setupterm(nullptr, STDOUT_FILENO, &error) == OK;
  if (described) {
    const char* move_sequence = tigetstr("cup");
    described = move_sequence != nullptr && move_sequence != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    cur_term = nullptr;
  }
  if (!described) {
    const char* name = std::getenv("TERM");
    return std::string("clkbx: the terminal type \"") + (name != nullptr ? name : "") +
           "\" is unknown or cannot place the cursor.";
  }
  int rows = 0, columns = 0;
  if (!terminal_size(rows, columns)) return "clkbx: cannot read the terminal size.";
  if (rows < 25 || columns < 80)
    return "clkbx: the terminal must be at least 80 x 25 (it is " + std::to_string(columns) + " x " +
           std::to_string(rows) + ").";
  return std::nullopt;
}

TerminalBackend::TerminalBackend() : utf8_(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0), decoder_(utf8_) {
  // Ask terminfo for the color count and the mouse without touching the screen yet.
  int error = 0;
  const bool described = setupterm(nullptr, STDOUT_FILENO, &error) == OK;
  mouse_ = mouse_reports_wanted(std::getenv("CLKBX_MOUSE"), std::getenv("TERM"),
                                described && capability("kmous") != nullptr);
  if (!described) return;
  // A user who asked for no color gets the monochrome display: its default
  // colors, and attributes drawn as bold, underline and reverse only.
  if (!color_refused()) colors_ = std::max(tigetnum("colors"), 0);
  del_curterm(cur_term);
  cur_term = nullptr;
}

TerminalBackend::~TerminalBackend() { stop(); }

void TerminalBackend::start() {
  if (started_) return;
  termios original{};
  const bool have_original = ::tcgetattr(STDIN_FILENO, &original) == 0;
  if (!install_signal_handlers()) {
    setup_failed_ = true;
    throw TerminalSetupFailed();
  }
  // The size comes from the terminal itself, never from exported LINES and COLUMNS.
  use_env(FALSE);
  use_tioctl(TRUE);
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    uninstall_signal_handlers();
    setup_failed_ = true;
    throw TerminalSetupFailed();
  }
  started_ = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  if (has_colors() && colors_ >= 8) {
    start_color();
    // Pair 0 is light gray on black, the PC's own default.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    pair_table_direct_ = COLORS >= 16 && COLOR_PAIRS >= 257;
  }

  prepare_signal_restore(have_original ? &original : nullptr, restore_sequence(mouse_));
  set_terminal_taken(true);

  // Take over the screen now: alternate screen on, cleared.
  clearok(curscr, TRUE);
  refresh();
  shown_valid_ = false;
  report_mouse(true);
  // The terminal may have shrunk since the size was checked.
  if (LINES < pc::kScreenRows || COLS < pc::kScreenColumns) handle_resize();
}

void TerminalBackend::stop() {
  if (!started_) return;
  started_ = false;
  set_terminal_taken(false);  // given back here, not by a handler as well
  report_mouse(false);
  if (cursor_shape_sent_ >= 0) {
    const std::string reset = cursor_style_reset();
    if (!reset.empty()) send(reset.c_str());
  }
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  std::fflush(stdout);
  restore_terminal_modes();
  uninstall_signal_handlers();
}

// After a stop the shell had the terminal and may have set its own modes and
// written over the screen: take it again and repaint everything. The
// alternate screen is entered again only when SIGTSTP left it; entering it
// twice would lose the cursor position the shell gets back at the end.
void TerminalBackend::take_back() {
  reset_prog_mode();
  if (!terminal_taken()) {
    if (const char* enter = capability("smcup")) send(enter);
    set_terminal_taken(true);
  }
  // The terminal's cursor visibility is no longer what curses believes: hide
  // it in a way curses records, and let the repaint show it where wanted.
  curs_set(1);
  curs_set(0);
  cursor_shape_sent_ = -1;
  report_mouse(!too_small_);  // a resize below turns them on or off with the notice
  handle_resize();
}

void TerminalBackend::report_mouse(bool on) {
  if (mouse_) send(on ? kMouseReportsOn : kMouseReportsOff);
}

void TerminalBackend::service_signals() {
  const SignalEvents events = take_signal_events();
  if (events.continued) {
    take_back();
  } else if (events.resized) {
    handle_resize();
  }
}

uint64_t TerminalBackend::now_us() { return monotonic_us(); }

void TerminalBackend::sleep_us(uint64_t us) {
  timespec delay{static_cast<time_t>(us / 1'000'000u), static_cast<long>(us % 1'000'000u) * 1000};
  dos::retry_on_eintr([&] { return ::nanosleep(&delay, &delay); });
}

void TerminalBackend::ring_bell(uint32_t /*frequency_hz*/) {
  if (setup_failed_) return;
  start();
  beep();
}

uint16_t TerminalBackend::largest_free_paragraphs() const {
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0xFFFF;
  unsigned long long paragraphs =
      static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size) / 16u;
  return paragraphs > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(paragraphs);
}

}  // namespace terminal
