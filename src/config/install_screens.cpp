// Install > Sound, Paths, Keys and DefaultM.
#include "config/install_screens.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/key_codes.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/help_page_ids.h"
#include "state/method_names.h"
#include "state/text_sizes.h"
#include "ui/ask_box.h"
#include "ui/line_editor.h"

namespace {

// The stored keys run from A to J, one per slot. The list, the cursor positions and the wraparound
// of the Keys screen all use this count.
constexpr int kKeyCount = 10;

// Where the current setting shows in the Sound box's fourth line.
constexpr std::size_t kSoundSettingColumn = 19;

// A plain window with the dialogs' colors and a centred title, created closed.
bool create_install_window(ScopedWindow& window, int top, int left, int bottom, int right, const char* title) {
  const uint16_t text_attr = make_attribute(live_config.alternate_bg, live_config.main_text);
  const uint16_t frame_attr = make_attribute(live_config.alternate_bg, live_config.border_text);
  if (!window.create(WINDOW_PLAIN, top, left, bottom, right, text_attr, FRAME_DOUBLE, frame_attr)) return false;
  win_set_title(window.get(), TITLE_TOP_CENTER, std::string{TITLE_OPEN} + ' ' + title + ' ' + TITLE_CLOSE);
  return true;
}

}  // namespace

void install_sound() {
  // Index 19 is the second blank before the '.', and it receives the setting. kSoundSettingColumn
  // must stay in step with this text.
  std::string setting = "Current default is  .  (Y/N Y=yes beep on errors)";
  // A loaded file may hold a NUL here; a blank keeps the rest of the line.
  setting[kSoundSettingColumn] = work_config.sound != 0 ? static_cast<char>(work_config.sound) : ' ';
  const char* const lines[] = {
      "Sounds (beeps)",
      "",
      "6",
      "This option allows you to enable/disable the beeps CLKBX gives you",
      "when it encounters an error.",
      "",
      setting.c_str(),
      "",
      "Should Cloakbox beep to warn you of errors",
  };
  const HelpLocation help{1, {kHelpInstallSound}};
  const uint16_t answer = ask_box('Y', 25, lines, &help, 2);
  // Any other answer leaves the setting as it was.
  if (answer == 'Y' || answer == 'N') work_config.sound = static_cast<uint8_t>(answer);
}

void install_paths() {
  const char* const lines[] = {
      "Install Help/Manual Path",
      "",
      "5",
      "Cloakbox allows you to place the help and manual files in any directory in",
      "your system.  This path is how Cloakbox finds its context sensitive help and",
      "on-line manual when you change directories.",
      "",
      "Path? ",
  };
  const HelpLocation help{1, {kHelpInstallPaths}};
  // The path buffer and its limit go to ask_box, and this screen uses nothing it returns. Whatever
  // help_path holds afterwards stands.
  ask_box('S', 25, lines, &help, 2, work_config.help_path, kHelpPathMaxLength);
}

void install_keys() {
  const PopupGuard guard{kHelpInstallKeys};
  ScopedWindow window;
  // Without a window the error beep is the only sign, and no setting changes.
  if (!create_install_window(window, 4, 13, 21, 66, "Install Keys")) {
    beep_error();
    return;
  }
  TextWindow& w = window.get();
  const uint16_t text_attr = w.text_attr;
  win_printf_attr(w, text_attr, "  Default keys are (use F1 for more info):\n");
  win_printf_attr(w, text_attr, "\n  Key               Contents of Key");
  win_printf_attr(w, text_attr, "\n  %s   %s", std::string(3, '\xCD').c_str(), std::string(40, '\xCD').c_str());
  // Each entry holds a field's cursor position with the row in the high byte and the column in the
  // low byte. The editing loop splits it that way.
  uint16_t key_positions[kKeyCount];
  for (int k = 0; k < kKeyCount; ++k) {
    win_printf_attr(w, text_attr, "\n   %c    ", 'A' + k);
    key_positions[k] = win_get_cursor(w);
    // A loaded slot need not hold its NUL: never read past the slot.
    win_printf_attr(w, text_attr, "%-40.*s", static_cast<int>(kKeyMaxLength), work_config.keys[k]);
  }
  win_printf_attr(w, text_attr, "\n\n  Use cursor keys to move.  Press Esc when done.");
  win_open(w);

  int current = 0;
  // edit_field is given the slot itself, so no separate copy exists to discard when Esc ends the
  // loop.
  for (;;) {
    win_goto(&w, key_positions[current] >> 8, key_positions[current] & 0xFF);
    const uint16_t key =
        edit_field(work_config.keys[current], nullptr, kKeyMaxLength, 0, keycode::up, keycode::down, keycode::down);
    if (key == keycode::esc) break;
    if (key == keycode::up) {
      // Adding kKeyCount - 1 instead of subtracting 1 keeps the value non-negative. From slot 0,
      // (0 + 9) % 10 = 9, so Up wraps to J.
      current = (current + kKeyCount - 1) % kKeyCount;
    } else {  // Enter or Down
      // From slot 9, (9 + 1) % 10 = 0, so Down wraps back to A.
      current = (current + 1) % kKeyCount;
    }
  }
}

void install_method() {
  const PopupGuard guard{kHelpDefaultMethod, kHelpMethods};
  ScopedWindow window;
  if (!create_install_window(window, 7, 15, 17, 64, "Default Enc/Dec Method")) {
    beep_error();
    return;
  }
  TextWindow& w = window.get();
  win_printf_attr(w, w.text_attr, "  Default methods are (use F1 for more info):\n\n");
  for (int n = 1; n <= kMethodCount; ++n) {
    const std::string_view name = method_name(n);
    win_printf_attr(w, w.text_attr, "  %d  %.*s\n", n, static_cast<int>(name.size()), name.data());
  }
  win_printf_attr(w, w.text_attr, "\n  New method (1-%d)? ", kMethodCount);
  win_open(w);

  // The field holds the first digit of the method in use, whatever it is.
  char digits[8];
  // For method 5 the field starts as "5". A value of two or more digits shows only its first
  // digit, so 12 shows as "1".
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(work_config.default_method_value()));
  char field[2] = {digits[0], '\0'};
  // Esc keeps the method. Any other key that ends the edit goes on to the digit check.
  if (edit_field(field, kMethodDigits, 1, 1, keycode::enter, keycode::enter, keycode::enter) == keycode::esc) return;
  // The upper bound is built from kMethodCount, so it only works while the count fits in the
  // single digit the field holds.
  if (field[0] >= '1' && field[0] <= '0' + kMethodCount) {
    work_config.set_default_method(static_cast<uint16_t>(field[0] - '0'));
  } else {
    beep_error();  // emptied: the method stays
  }
}
