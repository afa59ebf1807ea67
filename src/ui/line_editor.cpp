#include "ui/line_editor.h"

#include <algorithm>
#include <cstring>

#include "platform/host/secret_text.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/sound.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/file_texts.h"

namespace {

// Thick low bar that marks the free part of a field while it is edited.
constexpr char kFreeMark = '\x16';

struct Field {
  char text[EDIT_MAX_LENGTH + 1] = {};
  std::size_t length = 0;  // text[length] is always the NUL
  std::size_t pos = 0;     // 0..length
  std::size_t width = 0;   // field width and maximum length, at most EDIT_MAX_LENGTH
  bool insert = false;
};

// Codes the editor accepts as typed characters: printable ASCII and the
// code page 437 letters and box-drawing characters up to 238.
constexpr bool is_typable(uint16_t key) { return (key >= 32 && key <= 126) || (key >= 176 && key <= 238); }

bool is_allowed(const char* allowed, uint16_t key) {
  if (allowed == nullptr || *allowed == '\0') return true;
  for (const char* c = allowed; *c != '\0'; ++c)
    if (static_cast<uint8_t>(*c) == key) return true;
  return false;
}

// A field that takes '\' as a name separator but not '/' (the file-name and
// directory fields) takes a typed '/' as '\': on this host names are written
// with '/', and the field stores and shows the separator it knows.
uint16_t as_separator(const char* allowed, uint16_t key) {
  const bool names = allowed != nullptr && *allowed != '\0' && is_allowed(allowed, '\\') && !is_allowed(allowed, '/');
  return key == '/' && names ? '\\' : key;
}

void type_character(Field& field, uint16_t key, const char* allowed) {
  key = as_separator(allowed, key);
  if (!is_allowed(allowed, key) || !is_typable(key)) {
    beep_error();
    return;
  }
  const char character = static_cast<char>(key);
  if (field.insert) {
    if (field.length >= field.width) return;  // full: ignored without a beep
    std::memmove(field.text + field.pos + 1, field.text + field.pos, field.length - field.pos);
    field.text[field.pos++] = character;
    ++field.length;
  } else if (field.pos < field.length) {
    field.text[field.pos++] = character;
  } else if (field.length < field.width) {
    field.text[field.pos++] = character;
    ++field.length;
  }
}

void apply_key(Field& field, uint16_t key, bool exit_key, const char* allowed) {
  switch (key) {
    case keycode::left:
      if (field.pos > 0) --field.pos;
      break;
    case keycode::right:
      if (field.pos < field.length) ++field.pos;
      break;
    case keycode::home: field.pos = 0; break;
    case keycode::end: field.pos = field.length; break;
    case keycode::ins:
      field.insert = !field.insert;
      if (field.insert)
        cursor_block();
      else
        cursor_normal();
      break;
    case keycode::del:
      if (field.pos < field.length) {
        std::memmove(field.text + field.pos, field.text + field.pos + 1, field.length - field.pos - 1);
        --field.length;
      }
      break;
    case keycode::backspace:
      if (field.pos > 0) {
        std::memmove(field.text + field.pos - 1, field.text + field.pos, field.length - field.pos);
        --field.pos;
        --field.length;
      }
      break;
    case keycode::ctrl_home:
      field.length = 0;
      field.pos = 0;
      break;
    case keycode::ctrl_end:
      if (field.pos < field.length) field.length = field.pos + 1;
      break;
    case keycode::enter:
    case keycode::esc: break;
    default:
      // An exit key ends the edit without being typed.
      if (!exit_key) type_character(field, key, allowed);
      break;
  }
  field.text[field.length] = '\0';
}

// Prints the text at the field's origin, filled up to the field width.
void draw_field(TextWindow* window, int row, int column, const char* text, std::size_t length, std::size_t width,
                char fill) {
  char line[EDIT_MAX_LENGTH + 1];
  const host::ScopedClear clear_line(line, sizeof line);  // the field may hold a key
  std::memcpy(line, text, length);
  std::memset(line + length, fill, width - length);
  line[width] = '\0';
  win_goto(window, row, column);
  win_printf("%s", line);
}

}  // namespace

uint16_t edit_field(std::span<char> text, const char* allowed, uint16_t width, uint16_t start, uint16_t exit1,
                    uint16_t exit2, uint16_t exit3) {
  const PopupGuard guard;
  cursor_normal();
  show_cursor(0);

  // The text can never grow past the working buffer nor past the caller's
  // buffer, less its NUL.
  const std::size_t room = text.empty() ? 0 : std::min(EDIT_MAX_LENGTH, text.size() - 1);
  // The working copies may hold a key (the options form, Install > Keys):
  // cleared however the edit ends, as every other key buffer is.
  Field field;
  const host::ScopedClear clear_field(&field, sizeof field);
  if (!text.empty()) {
    field.length = ::strnlen(text.data(), room);
    std::memcpy(field.text, text.data(), field.length);
  }
  field.width = std::max(std::min<std::size_t>(width, room), field.length);
  field.pos = start == 1 ? 0 : field.length;
  Field initial = field;
  const host::ScopedClear clear_initial(&initial, sizeof initial);

  TextWindow* window = active_window;
  const uint16_t origin = window != nullptr ? win_get_cursor(*window) : 0;
  const int row = origin >> 8;
  const int column = origin & 0xFF;

  uint16_t key = 0;
  for (;;) {
    show_cursor(0);
    draw_field(window, row, column, field.text, field.length, field.width, kFreeMark);
    win_goto(window, row, column + static_cast<int>(field.pos));
    show_cursor(1);
    // The tick before a key is skipped while keys are already waiting, so a
    // paste or a held key is worked off at once.
    if (key_waiting() == 0) delay_ticks(1);
    key = read_key();
    const bool exit_key = key == exit1 || key == exit2 || key == exit3;
    apply_key(field, key, exit_key, allowed);
    if (key == keycode::enter || key == keycode::esc || exit_key) break;
  }

  show_cursor(0);
  if (key == keycode::esc) {
    cancel_flag = 1;
    draw_field(window, row, column, initial.text, initial.length, field.width, ' ');
  } else {
    if (!text.empty()) std::memcpy(text.data(), field.text, field.length + 1);
    draw_field(window, row, column, field.text, field.length, field.width, ' ');
  }

  return key;
}
