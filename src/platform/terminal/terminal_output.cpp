// The backend's output: video memory drawn as terminal cells, the cursor,
// and the notice shown while the terminal is too small.
#include "platform/terminal/terminal_backend.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/host/utf8.h"

#include "platform/terminal/cp437.h"
#include "platform/terminal/curses_headers.h"
#include "platform/terminal/terminal_control.h"

namespace terminal {
namespace {

// IBM color numbers to ANSI: blue and red, cyan and brown swap places.
constexpr short kIbmToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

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

void TerminalBackend::cell_style(uint16_t cell, attr_t& attrs, short& pair) {
  auto attribute = static_cast<uint8_t>(cell >> 8);
  int foreground = attribute & 0x0F;
  int background = attribute >> 4;

  attrs = A_NORMAL;
  pair = 0;
  if (shown_.monochrome || colors_ < 8) {
    // Monochrome rules: background 7 is reverse video, foreground 1
    // underlined, bit 3 bright. When the program names the background of
    // its selection, that background and no other is reverse video, so the
    // selection shows whatever colours the configuration holds.
    const int reversed = shown_.highlight_background != pc::kNoHighlight ? shown_.highlight_background : 7;
    if ((background & 7) == reversed) attrs |= A_REVERSE;
    if ((foreground & 7) == 1) attrs |= A_UNDERLINE;
    if (foreground & 8) attrs |= A_BOLD;
  } else {
    pair =
        color_pair(pair_table_direct_ ? foreground : foreground & 7, pair_table_direct_ ? background : background & 7);
    if (!pair_table_direct_ && (foreground & 8)) attrs |= A_BOLD;
  }
}

void TerminalBackend::draw_cell(int row, int column, uint16_t cell) {
  auto character = static_cast<uint8_t>(cell & 0xFF);
  attr_t attrs = A_NORMAL;
  short pair = 0;
  cell_style(cell, attrs, pair);

  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(kCp437ToUnicode[character]), L'\0'};
    cchar_t glyph{};
    setcchar(&glyph, text, attrs, pair, nullptr);
    mvadd_wch(row, column, &glyph);
  } else if (char letter = cp437_acs_letter(character); letter != 0) {
    mvaddch(row, column, NCURSES_ACS(letter) | attrs | COLOR_PAIR(pair));
  } else {
    mvaddch(row, column,
            static_cast<chtype>(static_cast<unsigned char>(cp437_ascii_fallback(character))) | attrs |
                COLOR_PAIR(pair));
  }
}

bool TerminalBackend::draw_host_text(const pc::HostText& text) {
  if (!utf8_ || text.cells.empty()) return false;
  std::wstring wide;
  std::string_view rest = text.utf8;
  while (!rest.empty()) {
    char32_t code = 0;
    const std::size_t length = host::utf8_decode(rest, code);
    if (length == 0) return false;
    wide.push_back(static_cast<wchar_t>(code));
    rest.remove_prefix(length);
  }
  // Only where this terminal's idea of the widths agrees with the cells
  // under the text; elsewhere the stand-in cells show.
  if (wcswidth(wide.c_str(), wide.size()) != static_cast<int>(text.cells.size())) return false;
  if (text.row >= LINES || text.column + static_cast<int>(text.cells.size()) > COLS) return false;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  cell_style(text.cells.front(), attrs, pair);
  attr_set(attrs, pair, nullptr);
  mvaddwstr(text.row, text.column, wide.c_str());
  attr_set(A_NORMAL, 0, nullptr);
  return true;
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
  bool mode_changed =
      frame.monochrome != shown_.monochrome || frame.highlight_background != shown_.highlight_background;
  shown_.monochrome = frame.monochrome;
  shown_.highlight_background = frame.highlight_background;
  int rows = LINES < pc::kScreenRows ? LINES : pc::kScreenRows;
  int columns = COLS < pc::kScreenColumns ? COLS : pc::kScreenColumns;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      auto index = static_cast<size_t>(row * pc::kScreenColumns + column);
      if (shown_valid_ && !mode_changed && shown_.cells[index] == frame.cells[index]) continue;
      draw_cell(row, column, frame.cells[index]);
    }
  }
  // Host texts shown before and not now: their cells come back.
  for (const pc::HostText& old : texts_shown_) {
    if (std::find(frame.host_texts.begin(), frame.host_texts.end(), old) != frame.host_texts.end()) continue;
    for (std::size_t i = 0; i < old.cells.size(); ++i) {
      const int column = old.column + static_cast<int>(i);
      if (old.row < rows && column < columns)
        draw_cell(old.row, column, frame.cells[static_cast<size_t>(old.row * pc::kScreenColumns + column)]);
    }
  }
  texts_shown_.clear();
  for (const pc::HostText& text : frame.host_texts)
    if (draw_host_text(text)) texts_shown_.push_back(text);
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

}  // namespace terminal
