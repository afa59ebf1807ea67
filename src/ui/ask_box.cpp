#include "ui/ask_box.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/pc/video_frame.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_hit.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "ui/line_editor.h"

namespace {

constexpr uint16_t kAnswerYes = 'Y';
constexpr uint16_t kAnswerNo = 'N';

// Rows 0 to 24 hold at most 23 interior rows between the frame lines.
constexpr int kMaxInteriorRows = pc::kScreenRows - 2;
// Beyond this the count is absurd anyway; stopping here keeps the sum in range.
constexpr long kCountCeiling = 100000;

const char* entry(BoxText box_text, std::size_t index) {
  return index < box_text.size() && box_text[index] != nullptr ? box_text[index] : "";
}

// Reads a decimal count as the standard text-to-integer conversion does:
// leading blanks and tabs, an optional sign, then digits up to the first
// other character.
long parse_count(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = std::min(value * 10 + (*text - '0'), kCountCeiling);
  return negative ? -value : value;
}

struct BoxLayout {
  int lines;  // text lines shown
  int top, left, bottom, right;
};

BoxLayout layout_box(char kind, int16_t top_row, BoxText box_text, uint16_t answer_len) {
  BoxLayout box{};
  // Only the lines the array holds, and only as many as fit on the screen.
  const long available = box_text.size() > 3 ? static_cast<long>(box_text.size() - 3) : 0;
  const int extra_rows = kind == 'A' ? 2 : 0;
  const long count = std::clamp(parse_count(entry(box_text, 2)), 0L, available);
  box.lines = static_cast<int>(std::min<long>(count, kMaxInteriorRows - extra_rows));
  // A box without lines still gets one interior row for its answer.
  const int height = std::max(box.lines + extra_rows, 1);

  int top = top_row < 0 || top_row > 22 ? (pc::kScreenRows - height) / 2 - 1 : top_row;
  box.top = std::max(top, 0);
  box.bottom = std::min(box.top + height + 1, pc::kScreenRows - 1);

  std::size_t last_extra = 0;
  if (kind == 'Y') last_extra = 9;
  if (kind == 'C') last_extra = 3;
  if (kind == 'S') last_extra = std::min<std::size_t>(answer_len, BOX_ANSWER_MAX);
  std::size_t width = std::strlen(entry(box_text, 0)) + 4;
  std::size_t last_length = 0;
  for (int i = 0; i < box.lines; ++i) {
    last_length = std::strlen(entry(box_text, 3 + static_cast<std::size_t>(i)));
    width = std::max(width, last_length + (i == box.lines - 1 ? last_extra : 0));
  }
  if (box.lines == 0) width = std::max(width, last_extra);
  const bool answer_keys = kind != 'A' && kind != 'Y' && kind != 'C' && kind != 'S';
  if (kind == 'A') width = std::max<std::size_t>(width, 32);
  if (answer_keys && box.lines > 0 && last_length == width) ++width;
  width = std::min<std::size_t>(width + 3, pc::kScreenColumns);

  const int w = static_cast<int>(width);
  box.left = std::max((pc::kScreenColumns - w) / 2 - 1, 0);
  box.right = std::min(box.left + w, pc::kScreenColumns - 1);
  return box;
}

bool contains(const char* keys, uint16_t key) {
  for (const char* c = keys; *c != '\0'; ++c)
    if (static_cast<uint8_t>(*c) == key) return true;
  return false;
}

// The answer field of kinds C and S, edited in a working copy so that Esc
// leaves the caller's answer alone. The working text never holds more than
// the caller's buffer can take back.
uint16_t edit_answer(std::span<char> answer, const char* allowed, uint16_t width, char (&working)[BOX_ANSWER_MAX + 1]) {
  const std::size_t room = answer.empty() ? sizeof working : std::min(sizeof working, answer.size());
  std::size_t length = answer.empty() ? 0 : ::strnlen(answer.data(), room - 1);
  if (length > 0) std::memcpy(working, answer.data(), length);
  working[length] = '\0';
  return edit_field(std::span<char>(working, room), allowed, width, 1, keycode::enter, keycode::enter, keycode::enter);
}

// The title and the text lines, composed before the box opens.
void compose_box(TextWindow& box, BoxText box_text, int lines, uint16_t text_attr) {
  std::string title;
  title += TITLE_OPEN;
  title += ' ';
  title += entry(box_text, 0);
  title += ' ';
  title += TITLE_CLOSE;
  win_set_title(box, TITLE_TOP_CENTER, title);
  for (int i = 0; i < lines; ++i) {
    win_printf_attr(box, text_attr, " %s", entry(box_text, 3 + static_cast<std::size_t>(i)));
    if (i + 1 < lines) win_printf_attr(box, text_attr, "\n");
  }
}

// Y, N or Esc, typed or (for Y and N) clicked on; any other key beeps, any
// other click does nothing.
uint16_t ask_yes_no(TextWindow& box, uint16_t text_attr) {
  win_printf_attr(box, text_attr, " (Y/N)? ");
  win_open(box);
  for (;;) {
    const uint16_t key = read_yes_no_input(box);
    if (key == kAnswerYes || key == kAnswerNo || key == keycode::esc) return key;
    beep_error();
  }
}

// One of the answer keys (any key when there are none) or Esc.
uint16_t ask_answer_key(const char* choices) {
  for (;;) {
    const uint16_t key = read_key_upper();
    if (key == keycode::esc || *choices == '\0' || (key < 256 && contains(choices, key))) return key;
    beep_error();
  }
}

// One character typed into a one-character field: its code, 0 when left
// empty, or Esc.
uint16_t ask_character(std::span<char> answer, const char* choices) {
  char working[BOX_ANSWER_MAX + 1];
  if (edit_answer(answer, choices, 1, working) == keycode::esc) return keycode::esc;
  if (!answer.empty()) {
    // A non-empty answer means the buffer had room for it and its NUL.
    answer[0] = working[0];
    if (working[0] != '\0') answer[1] = '\0';
  }
  return static_cast<uint8_t>(working[0]);
}

// A line typed into the answer: 0, or Esc.
uint16_t ask_line(std::span<char> answer, const char* choices, uint16_t answer_len) {
  char working[BOX_ANSWER_MAX + 1];
  if (edit_answer(answer, choices, answer_len, working) == keycode::esc) return keycode::esc;
  if (!answer.empty()) std::memcpy(answer.data(), working, std::strlen(working) + 1);
  return 0;
}

// Opens the composed box and collects its answer by kind.
uint16_t ask_in_box(TextWindow& box, char box_kind, const char* choices, uint16_t text_attr, std::span<char> answer,
                    uint16_t answer_len) {
  switch (box_kind) {
    case 'A':
      win_printf_attr(box, text_attr, "\n\n Press any key to continue ... ");
      win_open(box);
      return read_key();
    case 'Y': return ask_yes_no(box, text_attr);
    case 'C': win_open(box); return ask_character(answer, choices);
    case 'S': win_open(box); return ask_line(answer, choices, answer_len);
    default: win_open(box); return ask_answer_key(choices);
  }
}

}  // namespace

uint16_t read_yes_no_input(const TextWindow& window) {
  // The Y and the N stand 6 and 4 cells before the cursor that follows
  // "(Y/N)? ". Counted along the interior's rows, as the text was written,
  // this holds where the question wrapped or scrolled too.
  const int width = window_width(window);
  const uint16_t cursor = win_get_cursor(window);
  const int end = (cursor >> 8) * width + (cursor & 0xFF);
  const auto is_at = [width](const InteriorCell& cell, int index) {
    return index >= 0 && width > 0 && cell.row == index / width && cell.column == index % width;
  };
  for (;;) {
    const pc::InputEvent input = read_input_upper();
    if (!input.is_mouse) return input.key;
    const auto cell = input.mouse.is_click() ? win_interior_cell(window, input.mouse) : std::nullopt;
    if (cell && is_at(*cell, end - 6)) return kAnswerYes;
    if (cell && is_at(*cell, end - 4)) return kAnswerNo;
  }
}

uint16_t ask_box(char box_kind, int16_t top_row, BoxText box_text, const HelpLocation* help_list, int16_t color_set,
                 std::span<char> answer, uint16_t answer_len) {
  const PopupGuard guard(help_list != nullptr ? *help_list : HelpLocation{});
  cursor_enable(0);

  const BoxLayout layout = layout_box(box_kind, top_row, box_text, answer_len);
  const uint8_t background = color_set == 1 ? live_config.secondary_bg : live_config.alternate_bg;
  const uint16_t text_attr = make_attribute(background, live_config.main_text);
  const uint16_t frame_attr = make_attribute(background, live_config.border_text);

  ScopedWindow box;
  // Without its window the box cannot ask; it answers as if left with Esc,
  // the answer every caller takes as "do nothing".
  if (!box.create(WINDOW_PLAIN, layout.top, layout.left, layout.bottom, layout.right, text_attr, FRAME_DOUBLE,
                  frame_attr))
    return keycode::esc;
  compose_box(box.get(), box_text, layout.lines, text_attr);
  cursor_normal();
  show_cursor(1);
  const uint16_t result = ask_in_box(box.get(), box_kind, entry(box_text, 1), text_attr, answer, answer_len);
  box.release();
  return result;
}
