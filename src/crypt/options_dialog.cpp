/*
 * Shows the Encrypt or Decrypt form over the whole screen and lets the user edit its three fields
 * in turn until Enter on the destination or Esc. print_form writes the stored keys, the source and
 * the current values, and returns each field's cursor position; the loop uses these to place the
 * line editor. Edits go straight into method_text, key_text and the mode's destination text, so
 * what was typed stays there even after Esc. The key field can pull in a stored key through
 * choose_stored_key, and the form can only be left with Enter when the method digit is valid.
 */
#include "crypt/options_dialog.h"

#include <array>
#include <string>

#include "platform/host/secret_text.h"
#include "platform/pc/fixed_text.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/help_location.h"
#include "state/help_page_ids.h"
#include "state/method_names.h"
#include "state/options_texts.h"
#include "state/text_sizes.h"
#include "ui/ask_box.h"
#include "ui/line_editor.h"

char stored_key_letter[2] = "";

namespace {

// Ten stored keys, shown as rows A to J and accepted as slots 0 to 9 from choose_stored_key.
constexpr int kStoredKeys = 10;
constexpr const char* kNoKey = "Keyless";

enum Field : int { kMethodField = 0, kKeyField = 1, kDestinationField = 2, kFieldCount = 3 };

// Run before the form so the key field never opens empty, and again after the loop because the
// user may have cleared it.
void fill_empty_key() {
  if (key_text[0] == '\0') copy_text(key_text, kNoKey);
}

std::string repeat(char c, std::size_t count) { return std::string(count, c); }

// The stored keys beside the method names, the source, the three fields and
// the directions; returns where each field's value starts.
std::array<uint16_t, kFieldCount> print_form(TextWindow& window, const char* source, PathText& destination) {
  std::array<uint16_t, kFieldCount> starts{};
  win_printf("\n  Key               Contents of Key                   Enc/Dec Methods are:");
  win_printf("\n  %s   %s      %s", repeat('\xCD', 3).c_str(), repeat('\xCD', 40).c_str(), repeat('\xCD', 20).c_str());
  for (int k = 0; k < kStoredKeys; ++k) {
    char stored[kKeyTextSize];
    const host::ScopedClear clear_stored(stored, sizeof stored);  // a copy of a key
    copy_field(stored, work_config.keys[k]);
    win_printf("\n   %c    ", 'A' + k);
    win_printf("%-40s", stored[0] != '\0' ? stored : "Not installed!  Use Install section.");
    // Only the first kMethodCount rows get a method name, and the remaining rows show their key
    // alone. Methods are numbered from 1, so row k names method k + 1.
    if (k < kMethodCount) {
      const std::string name{method_name(k + 1)};
      win_printf("      %d  %s", k + 1, name.c_str());
    }
  }
  win_printf("\n\n Source: %s", source);
  win_printf("\n\n Method (1-%d)? ", kMethodCount);
  // The position is kept as returned, and the loop later takes its high byte as the row and its
  // low byte as the column.
  starts[kMethodField] = win_get_cursor(window);
  win_printf("%s", method_text);
  win_printf("   Key: ");
  starts[kKeyField] = win_get_cursor(window);
  win_printf("%-40s", key_text);
  win_printf("\n\n Destination: ");
  starts[kDestinationField] = win_get_cursor(window);
  win_printf("%s", destination);
  win_printf("\n\n Directions:  Use the keypad up and down arrows to select the item to edit.");
  win_printf("\n   Use F1     Press Ctrl+K for automatic key insertion when editing the key.");
  win_printf("\n  for HELP    Press Enter on destination name when finished editing options.");
  return starts;
}

// Enter and Down move forward and Up moves back, wrapping: Down on the destination (2) gives the
// method (0), and Up on the method gives 2. Any other key, including 0, keeps the field, so a
// rejected edit is retried in place.
int next_field(int field, uint16_t last_key) {
  if (last_key == keycode::enter || last_key == keycode::down) return (field + 1) % kFieldCount;
  if (last_key == keycode::up) return (field + kFieldCount - 1) % kFieldCount;
  return field;
}

// The method field: one digit 1-5; emptied, it beeps and gets its digit back.
uint16_t edit_method() {
  const char previous = method_text[0];
  uint16_t key = edit_field(method_text, kMethodDigits, 1, 1, keycode::up, keycode::down, keycode::enter);
  if (key != keycode::esc && method_text[0] == '\0') {
    beep_error();
    method_text[0] = previous;
    method_text[1] = '\0';
    // Returning 0 makes next_field keep this field, so the method is edited again.
    key = 0;
  }
  return key;
}

// The key field; Ctrl+K copies a stored key in and the field is edited again.
uint16_t edit_key() {
  uint16_t key =
      edit_field(key_text, "", static_cast<uint16_t>(kKeyMaxLength), 0, keycode::up, keycode::down, keycode::ctrl_k);
  if (key == keycode::ctrl_k) {
    const uint8_t slot = choose_stored_key();
    // Esc and an empty answer both give values of at least 10, so they leave key_text as it was. A
    // valid choice overwrites it, and returning 0 reopens the key field for more editing.
    if (slot < kStoredKeys) copy_field(key_text, work_config.keys[slot]);
    key = 0;
  }
  return key;
}

}  // namespace

// Checks only the first character and the terminator: "3" passes, while "12" and an empty text
// fail.
bool method_text_valid(const char* text) { return text[0] >= '1' && text[0] <= '0' + kMethodCount && text[1] == '\0'; }

int options_dialog(const char* source, char mode) {
  const PopupGuard guard{kHelpOptionsDialog};
  work_mode = mode;
  fill_empty_key();
  // A reference, so the destination is edited in place. proposed keeps the text from before
  // editing for note_typed_name.
  PathText& destination = mode == 'E' ? encrypt_dest : decrypt_dest;
  PathText proposed;
  copy_text(proposed, destination);

  ScopedWindow window;
  const uint16_t text_attr = make_attribute(live_config.alternate_bg, live_config.main_text);
  const uint16_t frame_attr = make_attribute(live_config.alternate_bg, live_config.border_text);
  if (!window.create(WINDOW_PLAIN, 0, 0, 24, 79, text_attr, FRAME_DOUBLE, frame_attr)) {
    beep_error();
    return 0;
  }
  const std::string title =
      std::string{TITLE_OPEN, ' '} + (mode == 'E' ? "Encrypt File" : "Decrypt File") + std::string{' ', TITLE_CLOSE};
  win_set_title(window.get(), TITLE_TOP_CENTER, title);
  win_open(window.get());
  const std::array<uint16_t, kFieldCount> starts = print_form(window.get(), source, destination);

  uint16_t last_key = 0;
  bool finished = false;
  // With last_key still 0, the first pass keeps this field, so editing starts on the destination.
  int field = kDestinationField;
  show_cursor(1);
  while (last_key != keycode::esc && !finished) {
    field = next_field(field, last_key);
    win_goto(&window.get(), starts[static_cast<std::size_t>(field)] >> 8,
             starts[static_cast<std::size_t>(field)] & 0xFF);
    switch (field) {
      case kMethodField: last_key = edit_method(); break;
      case kKeyField: last_key = edit_key(); break;
      default:
        last_key = edit_field(destination, file_name_chars, static_cast<uint16_t>(kDestinationFieldWidth), 0,
                              keycode::up, keycode::down, keycode::enter);
        if (last_key != keycode::enter) break;
        if (method_text_valid(method_text)) {
          finished = true;
        } else {
          // Only a method the cipher knows may reach the file: anything else
          // would copy the file unchanged without a word.
          beep_error();
          // Together with last_key 0, this makes the next pass open the method field.
          field = kMethodField;
          last_key = 0;
        }
        break;
    }
  }
  fill_empty_key();
  // The output is made under the name as typed; it is upper-cased for use.
  if (last_key != keycode::esc) note_typed_name(proposed, destination);
  return last_key == keycode::esc ? 0 : 1;
}

uint8_t choose_stored_key() {
  static constexpr const char* kBoxText[] = {
      "Select Key",
      "ABCDEFGHIJabcdefghij",
      "5",
      "This command allows you to quickly enter",
      "one of the displayed installed default keys",
      "for use as the key.",
      "",
      "Use which key (A-J)? ",
  };
  const HelpLocation help{1, {kHelpSelectKey}};
  uint16_t answer = ask_box('C', 25, kBoxText, &help, 1, stored_key_letter, 1);
  if (answer == keycode::esc) return keycode::esc;
  // Lowercase is folded first, so 'c' and 'C' both give slot 2.
  if (answer >= 'a' && answer <= 'z') answer = static_cast<uint16_t>(answer - 'a' + 'A');
  return static_cast<uint8_t>(answer - 'A');
}
