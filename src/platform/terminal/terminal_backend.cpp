#include "platform/terminal/terminal_backend.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/terminal/cp437.h"
#include "platform/terminal/mouse_support.h"
#include "platform/terminal/terminal_signals.h"

// term.h defines macros named like terminfo capabilities; keep them out of
// the way of ordinary identifiers below.
#undef lines
#undef columns
#undef cursor_visible
#undef timeout

namespace terminal {
namespace {

constexpr int kEscapeTimeoutMs = 50;

// Button presses, releases and the wheel (1000), reported in the SGR form
// (1006), which has no limit on the position and tells releases apart. Off in
// the reverse order.
constexpr const char* kMouseReportsOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kMouseReportsOff = "\x1b[?1006l\x1b[?1000l";

// Terminfo string capability, or nothing when the terminal lacks it.
const char* capability(const char* name) {
  char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// Writes a capability string at once. putp goes through stdio's buffer, not
// curses' own, so without the flush it would land after curses' next output.
void send(const char* sequence) {
  putp(sequence);
  std::fflush(stdout);
}

// Puts the cursor shape back to the user's own: DECSCUSR 0 through the
// cursor-style capability. Its reset string Se is no use here, since common
// entries (xterm, tmux) define it as a steady block.
std::string cursor_style_reset() {
  if (const char* style = capability("Ss")) return tiparm(style, 0);
  if (const char* reset = capability("Se")) return reset;
  return {};
}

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

// IBM color numbers to ANSI: blue and red, cyan and brown swap places.
constexpr short kIbmToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

uint64_t monotonic_us() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

bool terminal_size(int& rows, int& columns) {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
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

short TerminalBackend::color_pair(int foreground, int background) {
  if (pair_table_direct_) {
    int index = (background << 4) | foreground;
    short& pair = pairs_[static_cast<size_t>(index)];
    if (pair == 0 && index != 0x07) {
      pair = static_cast<short>(index + 1);
      auto ansi = [](int ibm) { return static_cast<short>(kIbmToAnsi[ibm & 7] + (ibm & 8)); };
      init_pair(pair, ansi(foreground), ansi(background));
    }
    return index == 0x07 ? 0 : pair;
  }
  // Eight colors and perhaps only 64 pairs: bg * 8 + (7 - fg) puts light
  // gray on black at pair 0.
  int index = (background & 7) * 8 + (7 - (foreground & 7));
  short& pair = pairs_[static_cast<size_t>(index)];
  if (pair == 0 && index != 0) {
    pair = static_cast<short>(index);
    init_pair(pair, kIbmToAnsi[foreground & 7], kIbmToAnsi[background & 7]);
  }
  return static_cast<short>(index);
}

void TerminalBackend::draw_cell(int row, int column, uint16_t cell) {
  auto character = static_cast<uint8_t>(cell & 0xFF);
  auto attribute = static_cast<uint8_t>(cell >> 8);
  int foreground = attribute & 0x0F;
  int background = attribute >> 4;

  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (shown_.monochrome || colors_ < 8) {
    // Monochrome rules: background 7 is reverse video, foreground 1
    // underlined, bit 3 bright.
    if ((background & 7) == 7) attrs |= A_REVERSE;
    if ((foreground & 7) == 1) attrs |= A_UNDERLINE;
    if (foreground & 8) attrs |= A_BOLD;
  } else {
    pair = color_pair(pair_table_direct_ ? foreground : foreground & 7,
                      pair_table_direct_ ? background : background & 7);
    if (!pair_table_direct_ && (foreground & 8)) attrs |= A_BOLD;
  }

  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(kCp437ToUnicode[character]), L'\0'};
    cchar_t glyph{};
    setcchar(&glyph, text, attrs, pair, nullptr);
    mvadd_wch(row, column, &glyph);
  } else if (char letter = cp437_acs_letter(character); letter != 0) {
    mvaddch(row, column, NCURSES_ACS(letter) | attrs | COLOR_PAIR(pair));
  } else {
    mvaddch(row, column, static_cast<chtype>(static_cast<unsigned char>(cp437_ascii_fallback(character))) | attrs |
                             COLOR_PAIR(pair));
  }
}

void TerminalBackend::apply_cursor(const pc::VideoFrame& frame) {
  bool inside = frame.cursor_row < LINES && frame.cursor_column < COLS && frame.cursor_row < pc::kScreenRows &&
                frame.cursor_column < pc::kScreenColumns;
  if (inside) move(frame.cursor_row, frame.cursor_column);
  curs_set(frame.cursor_visible() && inside ? 1 : 0);
}

void TerminalBackend::present(const pc::VideoFrame& frame) {
  // Windows closed while the set-up failure unwinds have nowhere to be shown;
  // trying again would throw out of their destructors.
  if (setup_failed_) return;
  start();
  service_signals();
  if (too_small_) {
    // Kept for the repaint once the terminal is large enough again.
    shown_ = frame;
    shown_valid_ = false;
    return;
  }
  bool mode_changed = frame.monochrome != shown_.monochrome;
  shown_.monochrome = frame.monochrome;
  int rows = LINES < pc::kScreenRows ? LINES : pc::kScreenRows;
  int columns = COLS < pc::kScreenColumns ? COLS : pc::kScreenColumns;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      auto index = static_cast<size_t>(row * pc::kScreenColumns + column);
      if (shown_valid_ && !mode_changed && shown_.cells[index] == frame.cells[index]) continue;
      draw_cell(row, column, frame.cells[index]);
    }
  }
  shown_ = frame;
  shown_valid_ = true;
  apply_cursor(frame);
  refresh();

  // Cursor shape through the terminal's cursor-style capability, where it has one.
  int wanted = frame.cursor_is_block() ? 2 : 4;
  if (wanted != cursor_shape_sent_) {
    if (const char* style = capability("Ss")) send(tiparm(style, wanted));
    cursor_shape_sent_ = wanted;
  }
}

void TerminalBackend::handle_resize() {
  int rows = 0, columns = 0;
  if (!terminal_size(rows, columns)) return;
  resize_term(rows, columns);
  clear();
  clearok(curscr, TRUE);
  const bool was_too_small = too_small_;
  too_small_ = rows < pc::kScreenRows || columns < pc::kScreenColumns;
  // The notice answers no mouse: reports stop while it shows.
  if (too_small_ != was_too_small) report_mouse(!too_small_);
  if (too_small_) {
    // Nobody sees what a key would do now, nor what was typed ahead: a
    // wipe or overwrite question could be answered unseen. Keys and clicks
    // are dropped until the screen is back.
    keys_.clear();
    show_size_notice(rows, columns);
    return;
  }
  if (was_too_small) drop_unseen_input();
  // Everything is drawn again from the last frame.
  shown_valid_ = false;
  present(pc::VideoFrame(shown_));
}

// One line on a terminal too small for the screen: the size needed and the
// size it has. The screen itself waits until the terminal is large enough.
void TerminalBackend::show_size_notice(int rows, int columns) {
  const std::string notice = "The terminal is too small: it needs " + std::to_string(pc::kScreenColumns) + " x " +
                             std::to_string(pc::kScreenRows) + " and has " + std::to_string(columns) + " x " +
                             std::to_string(rows) + ".";
  attrset(A_NORMAL);
  mvaddnstr(0, 0, notice.c_str(), columns);
  curs_set(0);
  refresh();
}

void TerminalBackend::pump_input(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
  int ready = ::poll(fds, 2, timeout_ms);
  if (ready < 0) return;  // interrupted: the caller loops
  if (fds[1].revents & POLLIN) service_signals();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    uint8_t buffer[512];
    ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) throw TerminalClosed();
    if (count > 0) {
      decoder_.feed(buffer, static_cast<size_t>(count), keys_);
      last_input_us_ = now_us();
    }
  }
  if (decoder_.pending() && now_us() - last_input_us_ >= kEscapeTimeoutMs * 1000u) decoder_.timeout(keys_);
  if (too_small_) keys_.clear();  // typed at the notice: dropped, never queued
}

// What the terminal still holds when the screen comes back was typed while
// the notice showed: it is read and dropped, an unfinished sequence with it.
void TerminalBackend::drop_unseen_input() {
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0 || (input.revents & POLLIN) == 0) break;
    uint8_t buffer[512];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) break;  // an end or an error is met by the next wait
    decoder_.feed(buffer, static_cast<size_t>(count), keys_);
  }
  (decoder_.timeout)(keys_);
  keys_.clear();
}

pc::InputEvent TerminalBackend::wait_input() {
  start();
  // While the terminal is too small, keys are read and dropped.
  while (keys_.empty() || too_small_) {
    int timeout = -1;
    if (decoder_.pending()) {
      uint64_t waited_ms = (now_us() - last_input_us_) / 1000u;
      timeout = waited_ms >= kEscapeTimeoutMs ? 0 : static_cast<int>(kEscapeTimeoutMs - waited_ms);
    }
    pump_input(timeout);
  }
  pc::InputEvent event = keys_.front();
  keys_.pop_front();
  return event;
}

uint16_t TerminalBackend::wait_key() {
  for (;;) {
    pc::InputEvent event = wait_input();
    if (!event.is_mouse) return event.key;
  }
}

void TerminalBackend::drop_mouse_events() {
  while (!keys_.empty() && keys_.front().is_mouse) keys_.pop_front();
}

bool TerminalBackend::key_ready() {
  start();
  drop_mouse_events();
  if (keys_.empty() || too_small_) pump_input(0);
  drop_mouse_events();
  return !keys_.empty() && !too_small_;
}

uint64_t TerminalBackend::now_us() { return monotonic_us(); }

void TerminalBackend::sleep_us(uint64_t us) {
  timespec delay{static_cast<time_t>(us / 1'000'000u), static_cast<long>(us % 1'000'000u) * 1000};
  while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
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
  unsigned long long paragraphs = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size) / 16u;
  return paragraphs > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(paragraphs);
}

}  // namespace terminal
