#include "screen/window_output.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/host/secret_text.h"
#include "platform/pc/pc.h"
#include "screen/video.h"

namespace {

// A formatted text holds at most 199 characters; a longer one is cut there
// (the program's messages stay well below that).
constexpr size_t kFormatBufferSize = 200;
using FormatBuffer = std::array<char, kFormatBufferSize>;

constexpr int kTabBlanks = 8;

void format_into(FormatBuffer& buffer, const char* format, va_list args) {
  if (std::vsnprintf(buffer.data(), buffer.size(), format, args) < 0) buffer[0] = '\0';
}

enum class Destination { Screen, ContentBuffer };

// Moves the content buffer up one row; the new last row is blank in `attribute`.
void scroll_content_up(TextWindow& window, uint16_t attribute) {
  const auto width = static_cast<size_t>(window_width(window));
  auto& content = window.content;
  if (width == 0 || content.size() < width) return;
  std::copy(content.begin() + static_cast<ptrdiff_t>(width), content.end(), content.begin());
  std::fill(content.end() - static_cast<ptrdiff_t>(width), content.end(), make_cell(attribute, ' '));
}

// Writes one character at the window's cursor and moves the cursor on, the
// same walk for the screen and for the content buffer. On screen the window
// is the active one; the hardware cursor follows it there and only there.
// Where the next character goes, in screen coordinates.
struct Pen {
  int y;
  int x;
};

// Down one row to the interior's left edge, scrolling the window up when the
// pen leaves its last row.
void next_line(TextWindow& window, uint16_t attribute, Destination destination, Pen& pen) {
  pen.x = window.left + 1;
  ++pen.y;
  if (pen.y < window.bottom) return;
  if (destination == Destination::Screen) {
    // A failed scroll leaves the last row as it is; writing goes on over it.
    win_scroll(SCROLL_UP);
  } else {
    scroll_content_up(window, attribute);
  }
  pen.y = window.bottom - 1;
}

// Backspace moves left, to the end of the row above from the left edge, and
// never above the top row.
void back_space(const TextWindow& window, Pen& pen) {
  --pen.x;
  if (pen.x > window.left) return;
  pen.x = window.right - 1;
  --pen.y;
  if (pen.y <= window.top) ++pen.y;
}

void store_cell(TextWindow& window, uint16_t attribute, uint8_t character, Destination destination, Pen pen) {
  if (destination == Destination::Screen) {
    vid_goto(pen.y, pen.x, screen_cursor);
    vid_set_attr(attribute, screen_cursor);
    vid_putc(character, screen_cursor);
    return;
  }
  auto index = static_cast<size_t>((pen.y - window.top - 1) * window_width(window) + (pen.x - window.left - 1));
  if (index < window.content.size()) window.content[index] = make_cell(attribute, character);
}

Pen pen_of(const TextWindow& window) {
  return {window.top + window.cursor_row + 1, window.left + window.cursor_column + 1};
}

void put_char(TextWindow& window, uint16_t attribute, uint8_t character, Destination destination) {
  Pen pen = pen_of(window);
  switch (character) {
    case 0: break;
    case 8: back_space(window, pen); break;
    case 9:
      for (int i = 0; i < kTabBlanks; ++i) put_char(window, attribute, ' ', destination);
      pen = pen_of(window);
      break;
    case 10: next_line(window, attribute, destination, pen); break;
    default:
      store_cell(window, attribute, character, destination, pen);
      // Wrapping is eager: the cursor never rests beyond the interior.
      if (pen.x < window.right - 1) {
        ++pen.x;
      } else {
        next_line(window, attribute, destination, pen);
      }
      break;
  }

  if (destination == Destination::Screen) {
    win_goto(&window, pen.y - window.top - 1, pen.x - window.left - 1);
  } else {
    window.cursor_row = static_cast<int8_t>(pen.y - window.top - 1);
    window.cursor_column = static_cast<int8_t>(pen.x - window.left - 1);
  }
}

void put_text(TextWindow& window, uint16_t attribute, const FormatBuffer& text, Destination destination) {
  for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i)
    put_char(window, attribute, static_cast<uint8_t>(text[i]), destination);
}

}  // namespace

int win_putc(uint8_t character) {
  if (active_window == nullptr) return -1;
  put_char(*active_window, active_window->text_attr, character, Destination::Screen);
  return 0;
}

int win_putc_color(uint16_t attribute, uint8_t character) {
  if (active_window == nullptr) return -1;
  put_char(*active_window, attribute, character, Destination::Screen);
  return 0;
}

namespace {

int print_to_active(uint16_t attribute, const char* format, va_list args) {
  FormatBuffer text;
  const host::ScopedClear clear_text(text.data(), text.size());  // it may be a key shown
  format_into(text, format, args);
  put_text(*active_window, attribute, text, Destination::Screen);
  return 0;
}

}  // namespace

int win_printf(const char* format, ...) {
  if (active_window == nullptr) return -1;
  va_list args;
  va_start(args, format);
  const int result = print_to_active(active_window->text_attr, format, args);
  va_end(args);
  return result;
}

int win_printf_color(uint16_t attribute, const char* format, ...) {
  if (active_window == nullptr) return -1;
  va_list args;
  va_start(args, format);
  const int result = print_to_active(attribute, format, args);
  va_end(args);
  return result;
}

void win_buf_putc(TextWindow& window, uint16_t attribute, uint8_t character) {
  if (window.mark != VALID_WINDOW) return;  // no content buffer to write into
  put_char(window, attribute, character, Destination::ContentBuffer);
}

void win_printf_attr(TextWindow& window, uint16_t attribute, const char* format, ...) {
  if (window.mark != VALID_WINDOW) return;
  FormatBuffer text;
  const host::ScopedClear clear_text(text.data(), text.size());  // it may be a key shown
  va_list args;
  va_start(args, format);
  format_into(text, format, args);
  va_end(args);
  put_text(window, attribute, text, Destination::ContentBuffer);
}

int win_clear() {
  if (active_window == nullptr) return -1;
  const TextWindow& window = *active_window;
  bios_scroll(window.top + 1, window.left + 1, window.bottom - 1, window.right - 1, 0, SCROLL_UP, window.text_attr);
  win_goto(active_window, 0, 0);
  return 0;
}

int win_scroll(int direction) {
  if (active_window == nullptr) return -1;
  const TextWindow& window = *active_window;
  const int height = window_height(window);
  const int width = window_width(window);
  const int top = window.top;
  const int left = window.left;
  const uint16_t blank = make_cell(window.text_attr, ' ');
  const bool vertical = direction == SCROLL_UP || direction == SCROLL_DOWN;
  const bool horizontal = direction == SCROLL_LEFT || direction == SCROLL_RIGHT;
  if ((vertical && height == 1) || (horizontal && width == 1)) {
    vid_goto(top + 1, left + 1, screen_cursor);
    vid_fill(height, width, blank, screen_cursor);
    return 0;
  }

  std::vector<uint16_t> buffer;
  try {
    buffer.resize(static_cast<size_t>(std::max(height, 0) * std::max(width, 0)));
  } catch (const std::bad_alloc&) {
    return -2;
  }
  auto move_block = [&](int rows, int columns, int from_row, int from_column, int to_row, int to_column) {
    vid_goto(from_row, from_column, screen_cursor);
    vid_read_block(rows, columns, buffer, screen_cursor);
    vid_goto(to_row, to_column, screen_cursor);
    vid_write_block(rows, columns, buffer, screen_cursor);
  };
  auto blank_line = [&](int row, int column, int rows, int columns) {
    vid_goto(row, column, screen_cursor);
    vid_fill(rows, columns, blank, screen_cursor);
  };
  switch (direction) {
    case SCROLL_UP:
      move_block(height - 1, width, top + 2, left + 1, top + 1, left + 1);
      blank_line(window.bottom - 1, left + 1, 1, width);
      break;
    case SCROLL_DOWN:
      move_block(height - 1, width, top + 1, left + 1, top + 2, left + 1);
      blank_line(top + 1, left + 1, 1, width);
      break;
    case SCROLL_LEFT:
      move_block(height, width - 1, top + 1, left + 2, top + 1, left + 1);
      blank_line(top + 1, window.right - 1, height, 1);
      break;
    case SCROLL_RIGHT:
      move_block(height, width - 1, top + 1, left + 1, top + 1, left + 2);
      blank_line(top + 1, left + 1, height, 1);
      break;
    default: break;
  }
  return 0;
}

void bios_scroll(int top, int left, int bottom, int right, int lines, int direction, uint16_t attribute) {
  pc::bios_scroll(static_cast<uint8_t>(direction), static_cast<uint8_t>(lines), static_cast<uint8_t>(attribute),
                  static_cast<uint8_t>(top), static_cast<uint8_t>(left), static_cast<uint8_t>(bottom),
                  static_cast<uint8_t>(right));
}
