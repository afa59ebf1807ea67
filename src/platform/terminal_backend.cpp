/*
 * Runs the program's screen and keyboard on a curses terminal. start takes the terminal over on
 * first use: raw modes, colour pairs, and a byte sequence the signal handlers can write to give
 * the terminal back without curses. present turns each frame of CP437 cells with IBM attributes
 * into curses cells, redrawing only cells that changed since the frame kept in shown_. Input comes
 * from polling standard input beside a pipe that the SIGWINCH handler writes to, so a resize wakes
 * a blocked wait; bytes go to decoder_, and a pending escape is settled after a 50 ms pause. The
 * emergency struct and terminal_taken are shared between start, stop and the handlers, and
 * terminal_taken is what keeps the restore from running twice.
 */
#include "platform/terminal_backend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/cp437.h"

// term.h defines macros named like terminfo capabilities; keep them out of
// the way of ordinary identifiers below.
#undef lines
#undef columns
#undef cursor_visible
#undef timeout

namespace pc {
namespace {

// An Esc with no byte after it for this long is handed to decoder_.timeout instead of waiting for
// the rest of a sequence.
constexpr int kEscapeTimeoutMs = 50;

// ---- State the signal handlers need: plain data only ----
struct EmergencyRestore {
  // Filled by start only when tcgetattr succeeds, which have_original records.
  termios original{};
  bool have_original = false;
  // A fixed array, so a signal handler can write it without allocating.
  char sequence[256] = {};  // leaves the alternate screen, shows the cursor, resets its shape
  size_t sequence_length = 0;
};
EmergencyRestore emergency;
// Set by start once the sequence is complete, and cleared by stop and by restore_terminal_now.
volatile sig_atomic_t terminal_taken = 0;
// Stays -1 when the pipe cannot be made; pump_input then polls standard input alone.
int resize_pipe[2] = {-1, -1};

// tigetstr gives nullptr for an absent capability and (char*)-1 for one that is not a string; both
// are skipped. Because of the >= check a capability that does not fit is left out whole rather
// than cut, and the total stays under 256 bytes.
void append_capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  size_t length = std::strlen(value);
  if (emergency.sequence_length + length >= sizeof emergency.sequence) return;
  std::memcpy(emergency.sequence + emergency.sequence_length, value, length);
  emergency.sequence_length += length;
}

// Async-signal-safe: only write(2), tcsetattr(3) and signal re-raise.
void restore_terminal_now() {
  // Checked and cleared first, so a second signal or a later stop does not write the sequence
  // again.
  if (!terminal_taken) return;
  terminal_taken = 0;
  if (emergency.sequence_length > 0) {
    ssize_t ignored = ::write(STDOUT_FILENO, emergency.sequence, emergency.sequence_length);
    (void)ignored;
  }
  // TCSAFLUSH also throws away input not yet read.
  if (emergency.have_original) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &emergency.original);
}

// Resets the signal to its default action and raises it again, so the process ends the way that
// signal would end it.
void on_fatal_signal(int signal_number) {
  restore_terminal_now();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Only the wake-up matters, not the byte. The pipe is non-blocking, so a full pipe makes the write
// fail instead of blocking the handler. errno is restored for the code the signal interrupted.
void on_resize_signal(int) {
  int saved_errno = errno;
  char byte = 1;
  ssize_t ignored = ::write(resize_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The pipe is made once. SA_RESTART lets system calls interrupted by a resize carry on.
void install_signal_handlers() {
  for (int signal_number : kFatalSignals) std::signal(signal_number, on_fatal_signal);
  if (resize_pipe[0] < 0 && ::pipe(resize_pipe) == 0) {
    for (int fd : resize_pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  struct sigaction action {};
  action.sa_handler = on_resize_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, nullptr);
}

// Puts back the default actions, not whatever was installed before start.
void uninstall_signal_handlers() {
  for (int signal_number : kFatalSignals) std::signal(signal_number, SIG_DFL);
  std::signal(SIGWINCH, SIG_DFL);
}

// IBM color numbers to ANSI: blue and red, cyan and brown swap places.
constexpr short kIbmToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A monotonic clock, so escape timing does not jump when the wall clock is changed. For example 2
// s and 500,000,000 ns give 2,500,000 us.
uint64_t monotonic_us() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

bool terminal_size(int& rows, int& columns) {
  winsize size{};
  // A size of zero in either direction counts as unknown.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

}  // namespace

// Returns nothing when the terminal is usable. The checks run in order: both streams are
// terminals, the terminal type is known and has cup, its size can be read, and that size is at
// least 80 x 25.
std::optional<std::string> TerminalBackend::unusable_reason() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    return "clkbx: standard input and output must be a terminal.";
  // Without a usable terminal description nothing could be drawn, and the
  // terminal would stay in line mode echoing every key while the program waits.
  int error = 0;
  // A null terminal name makes setupterm use TERM.
  bool described = setupterm(nullptr, STDOUT_FILENO, &error) == OK;
  if (described) {
    const char* move_sequence = tigetstr("cup");
    described = move_sequence != nullptr && move_sequence != reinterpret_cast<char*>(-1);
    // The description was loaded only for this check. It is freed and cur_term cleared, so it does
    // not stay current when start calls newterm.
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
  // For example a 79 x 24 terminal gets the message ending "(it is 79 x 24)."
  if (rows < 25 || columns < 80)
    return "clkbx: the terminal must be at least 80 x 25 (it is " + std::to_string(columns) + " x " +
           std::to_string(rows) + ").";
  return std::nullopt;
}

// decoder_ is built from utf8_, so utf8_ must stay declared before decoder_ in the class.
TerminalBackend::TerminalBackend() : utf8_(std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0), decoder_(utf8_) {
  // Ask terminfo for the color count without touching the screen yet.
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) == OK) {
    // tigetnum returns a negative value when there is no such number. Clamping it to 0 sends
    // drawing down the monochrome path.
    colors_ = tigetnum("colors");
    if (colors_ < 0) colors_ = 0;
    del_curterm(cur_term);
    cur_term = nullptr;
  }
}

TerminalBackend::~TerminalBackend() { stop(); }

// present, wait_key, key_ready and ring_bell all call start; started_ makes every call after the
// first do nothing.
void TerminalBackend::start() {
  if (started_) return;
  started_ = true;
  // Read before newterm and raw change the modes, so this holds the user's own settings.
  if (::tcgetattr(STDIN_FILENO, &emergency.original) == 0) emergency.have_original = true;

  screen_ = newterm(nullptr, stdout, stdin);
  // raw lets keys such as Ctrl+C reach the decoder as bytes instead of becoming signals.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // keypad off leaves escape sequences for decoder_ to decode instead of curses.
  keypad(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  if (has_colors() && colors_ >= 8) {
    start_color();
    // Pair 0 is light gray on black, the PC's own default.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    // The direct table needs 16 colours and one pair per fg/bg combination (256) plus pair 0,
    // hence 257.
    pair_table_direct_ = COLORS >= 16 && COLOR_PAIRS >= 257;
  }

  // Rebuilt on each start. In order it resets attributes, shows the cursor, resets its shape and
  // leaves the alternate screen.
  emergency.sequence_length = 0;
  append_capability("sgr0");
  append_capability("cnorm");
  append_capability("Se");
  append_capability("rmcup");
  // Set only after the sequence is complete, so a handler never writes half of it.
  terminal_taken = 1;
  install_signal_handlers();

  // Take over the screen now: alternate screen on, cleared.
  clearok(curscr, TRUE);
  refresh();
  shown_valid_ = false;
}

void TerminalBackend::stop() {
  if (!started_) return;
  started_ = false;
  // cursor_shape_sent_ is negative until present has recorded a shape.
  if (cursor_shape_sent_ >= 0) {
    // Give the user's own cursor shape back.
    if (char* reset = tigetstr("Se"); reset != nullptr && reset != reinterpret_cast<char*>(-1)) putp(reset);
  }
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  // putp and endwin write through stdio, so their bytes are flushed before the modes change.
  std::fflush(stdout);
  // Applied after endwin, so the terminal ends with exactly the modes read in start.
  if (emergency.have_original) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &emergency.original);
  // Cleared before the handlers go, so a signal arriving in between does not restore a second
  // time.
  terminal_taken = 0;
  uninstall_signal_handlers();
}

// Pairs are made on first use and cached in pairs_, where 0 means not yet made. In the direct
// table fg 14 on bg 1 gives index 0x1E, pair 31, colours 11 (COLOR_YELLOW + 8) on COLOR_BLUE.
// Index 0x07, light gray on black, uses the default pair 0.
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
  // For example fg 4 on bg 1 gives 1*8 + 3 = 11. The largest index is 7*8 + 7 = 63, so 64 pairs
  // are enough.
  short& pair = pairs_[static_cast<size_t>(index)];
  if (pair == 0 && index != 0) {
    pair = static_cast<short>(index);
    init_pair(pair, kIbmToAnsi[foreground & 7], kIbmToAnsi[background & 7]);
  }
  return static_cast<short>(index);
}

void TerminalBackend::draw_cell(int row, int column, uint16_t cell) {
  // The low byte is the CP437 character. The high byte is the attribute: low nibble foreground,
  // high nibble background, so 0x1F41 is 0x41 in colour 15 on colour 1.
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
    // With eight colours, bright foregrounds (bit 3) are shown as bold.
    if (!pair_table_direct_ && (foreground & 8)) attrs |= A_BOLD;
  }

  // UTF-8 locales get the Unicode glyph. Otherwise a line-drawing character uses curses' ACS set,
  // and everything else gets an ASCII fallback.
  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(cp437::kToUnicode[character]), L'\0'};
    cchar_t glyph{};
    setcchar(&glyph, text, attrs, pair, nullptr);
    mvadd_wch(row, column, &glyph);
  } else if (char letter = cp437::acs_letter(character); letter != 0) {
    mvaddch(row, column, NCURSES_ACS(letter) | attrs | COLOR_PAIR(pair));
  } else {
    mvaddch(row, column, static_cast<chtype>(static_cast<unsigned char>(cp437::ascii_fallback(character))) | attrs |
                             COLOR_PAIR(pair));
  }
}

void TerminalBackend::apply_cursor(const VideoFrame& frame) {
  // The cursor is placed only inside both the terminal and the emulated screen; anywhere else it
  // is hidden.
  bool inside = frame.cursor_row < LINES && frame.cursor_column < COLS && frame.cursor_row < kScreenRows &&
                frame.cursor_column < kScreenColumns;
  if (inside) move(frame.cursor_row, frame.cursor_column);
  curs_set(frame.cursor_visible() && inside ? 1 : 0);
}

void TerminalBackend::present(const VideoFrame& frame) {
  start();
  // Monochrome changes the attributes of every cell, so a change forces a full redraw.
  bool mode_changed = frame.monochrome != shown_.monochrome;
  shown_.monochrome = frame.monochrome;
  // Drawing is clipped to the smaller of the terminal and the emulated screen.
  int rows = LINES < kScreenRows ? LINES : kScreenRows;
  int columns = COLS < kScreenColumns ? COLS : kScreenColumns;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      auto index = static_cast<size_t>(row * kScreenColumns + column);
      if (shown_valid_ && !mode_changed && shown_.cells[index] == frame.cells[index]) continue;
      draw_cell(row, column, frame.cells[index]);
    }
  }
  // Stored after drawing, so the next call compares against what is on screen.
  shown_ = frame;
  shown_valid_ = true;
  apply_cursor(frame);
  refresh();

  // Cursor shape through the terminal's cursor-style capability, where it has one.
  int wanted = frame.cursor_is_block() ? 2 : 4;
  if (wanted != cursor_shape_sent_) {
    if (char* style = tigetstr("Ss"); style != nullptr && style != reinterpret_cast<char*>(-1)) {
      putp(tiparm(style, wanted));
      std::fflush(stdout);
    }
    // Recorded even when the terminal has no Ss, so the lookup is not repeated for every frame.
    cursor_shape_sent_ = wanted;
  }
}

void TerminalBackend::handle_resize() {
  char drain[64];
  // Several resize signals leave several bytes; all are drained and handled as one resize.
  while (::read(resize_pipe[0], drain, sizeof drain) > 0) {
  }
  int rows = 0, columns = 0;
  if (!terminal_size(rows, columns)) return;
  resize_term(rows, columns);
  clear();
  clearok(curscr, TRUE);
  // Everything is drawn again from the last frame.
  shown_valid_ = false;
  // A copy is passed because present overwrites shown_ while it reads the frame.
  present(VideoFrame(shown_));
}

void TerminalBackend::pump_input(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {resize_pipe[0], POLLIN, 0}};
  // Polls one descriptor when the pipe could not be made.
  int ready = ::poll(fds, resize_pipe[0] >= 0 ? 2 : 1, timeout_ms);
  if (ready < 0) return;  // interrupted: the caller loops
  if (resize_pipe[0] >= 0 && (fds[1].revents & POLLIN)) handle_resize();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    uint8_t buffer[512];
    ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A read of 0 means the terminal has gone, as after a hang-up, and surfaces as TerminalClosed.
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) throw TerminalClosed();
    if (count > 0) {
      decoder_.feed(buffer, static_cast<size_t>(count), keys_);
      last_input_us_ = now_us();
    }
  }
  // Checked after the read, so an escape whose pause has run out is settled even when nothing new
  // arrived.
  if (decoder_.pending() && now_us() - last_input_us_ >= kEscapeTimeoutMs * 1000u) decoder_.timeout(keys_);
}

uint16_t TerminalBackend::wait_key() {
  start();
  while (keys_.empty()) {
    int timeout = -1;
    // With an escape pending the wait is limited to what is left of the pause: after 30 ms it
    // waits 20 more, and after 50 or more it does not wait. Otherwise it blocks.
    if (decoder_.pending()) {
      uint64_t waited_ms = (now_us() - last_input_us_) / 1000u;
      timeout = waited_ms >= kEscapeTimeoutMs ? 0 : static_cast<int>(kEscapeTimeoutMs - waited_ms);
    }
    pump_input(timeout);
  }
  uint16_t code = keys_.front();
  keys_.pop_front();
  return code;
}

bool TerminalBackend::key_ready() {
  start();
  // Never blocks: input is polled with a zero timeout only when the queue is empty.
  if (keys_.empty()) pump_input(0);
  return !keys_.empty();
}

uint64_t TerminalBackend::now_us() { return monotonic_us(); }

void TerminalBackend::sleep_us(uint64_t us) {
  // For example 1,500,000 us becomes 1 s and 500,000,000 ns. After an interruption nanosleep
  // leaves the rest in delay, so the loop sleeps only what remains.
  timespec delay{static_cast<time_t>(us / 1'000'000u), static_cast<long>(us % 1'000'000u) * 1000};
  while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

// The frequency is not used; the terminal bell has no pitch.
void TerminalBackend::ring_bell(uint32_t /*frequency_hz*/) {
  start();
  beep();
}

uint16_t TerminalBackend::largest_free_paragraphs() const {
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  // When free memory cannot be read, the full 0xFFFF is reported.
  if (pages <= 0 || page_size <= 0) return 0xFFFF;
  // Counts 16-byte paragraphs: 1,000 pages of 4,096 bytes make 256,000, which is capped to 0xFFFF.
  unsigned long long paragraphs = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size) / 16u;
  return paragraphs > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(paragraphs);
}

}  // namespace pc
