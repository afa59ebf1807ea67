// Install > Colors and its sample window.
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "config/install_screens.h"
#include "platform/pc/key_codes.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/sound.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/help_page_ids.h"
#include "ui/line_editor.h"

namespace {

// Indexed by color number, matching the sixteen table rows and their swatches.
constexpr const char* kColorNames[16] = {
    "Black",     "Blue",       "Green",       "Cyan",       "Red",       "Magenta",       "Brown",  "Light Gray",
    "Dark Gray", "Light Blue", "Light Green", "Light Cyan", "Light Red", "Light Magenta", "Yellow", "White",
};

struct ColorField {
  const char* label;
  // A pointer to the member this field edits, so one table drives both the display and the editing
  // of work_config.
  uint8_t ConfigRecord::*value;
  uint8_t largest;  // 7 for a background, 15 for a text color
};

// In the order the screen shows and visits them.
constexpr ColorField kColorFields[] = {
    {"Window border text color", &ConfigRecord::border_text, 15},
    {"Main background color", &ConfigRecord::main_bg, 7},
    {"Secondary background color", &ConfigRecord::secondary_bg, 7},
    {"Alternate background color", &ConfigRecord::alternate_bg, 7},
    {"Main text color", &ConfigRecord::main_text, 15},
    {"Secondary text color", &ConfigRecord::secondary_text, 15},
};
// Table rows 0 up to this count hold the fields, and Up and Down wrap over it.
constexpr int kFieldCount = static_cast<int>(std::size(kColorFields));

// Window rows of the screen's parts: the sixteen table lines start at row 4,
// so field k (0-5) sits on row 4 + k.
constexpr int kFirstTableRow = 4;
// The value is edited in columns 41-42; the marker around it starts at 39.
constexpr int kMarkerColumn = 39;
constexpr int kValueColumn = 41;
// The left part of a table line, before its color-table entry.
constexpr int kLeftWidth = 52;

// Marks the field being edited: characters 16 and 17 around its value.
constexpr char kMarker[] = "\x10    \x11";

// The left part of table line k: a field's label and value, the directions
// in lines 13 to 15, blanks otherwise.
std::string table_left(int k) {
  // Sized past kLeftWidth so each direction line fits before it is padded or cut.
  char left[kLeftWidth + 8];
  if (k < kFieldCount) {
    // Two spaces plus a 39-wide label put the value at column 41, the column edit_color_field
    // types over.
    std::snprintf(left, sizeof left, "  %-39s%-2d", kColorFields[k].label, work_config.*kColorFields[k].value);
  } else if (k == 13) {
    std::snprintf(left, sizeof left, "  Directions:  Highlight color to change by");
  } else if (k == 14) {
    std::snprintf(left, sizeof left, "               using the up and down cursor");
  } else if (k == 15) {
    // Shows the marker as an example of the one drawn around the value being edited.
    std::snprintf(left, sizeof left, "               keys to position the  %s", kMarker);
  } else {
    left[0] = '\0';
  }
  std::string text = left;
  // Padded or cut to exactly kLeftWidth, so the color-table part starts in the same column on
  // every row.
  text.resize(kLeftWidth, ' ');
  return text;
}

void fill_color_screen(TextWindow& window, uint16_t text_attr) {
  win_printf_attr(window, text_attr, "  Defined colors are (use F1 for more info):\n");
  win_printf_attr(window, text_attr, "\n  Function of color                    Color         Color table");
  win_printf_attr(window, text_attr, "\n  %s    %s        %s", std::string(33, '\xCD').c_str(),
                  std::string(6, '\xCD').c_str(), std::string(21, '\xCD').c_str());
  for (int k = 0; k < 16; ++k) {
    // Each table line joins the left part with the color number and its name.
    win_printf_attr(window, text_attr, "\n%s%2d  %-16s", table_left(k).c_str(), k, kColorNames[k]);
    // A swatch of every color on the background the dialogs use now.
    win_printf_attr(window, make_attribute(live_config.alternate_bg, k), "**");
  }
  win_printf_attr(window, text_attr, "\n               over the desired color.  When       (Background range is 0-7)");
  win_printf_attr(window, text_attr, "\n               done press ");
  // Ctrl+D is picked out in the live secondary background and main text colors.
  win_printf_attr(window, make_attribute(live_config.secondary_bg, live_config.main_text), "Ctrl+D");
  win_printf_attr(window, text_attr, " to display        (Foreground range is 0-15)");
  win_printf_attr(window, text_attr, "\n               the colors in a sample window.      Press Escape to exit.");
}

// Edits one field's value; returns the key that ended the edit.
uint16_t edit_color_field(TextWindow& window, const ColorField& field, int row) {
  // A reference into the working config, so an accepted edit changes it directly.
  uint8_t& value = work_config.*field.value;
  win_goto(&window, row, kMarkerColumn);
  win_printf("%s", kMarker);
  win_goto(&window, row, kValueColumn);

  char text[4];  // a loaded file may hold three digits
  std::snprintf(text, sizeof text, "%d", value);
  // A text color can reach 15 and needs two digits; a background, at most 7, gets one.
  const uint16_t width = field.largest > 9 ? 2 : 1;
  // Only digits can be typed; Up, Down and Ctrl+D also end the edit, so the caller can move or
  // show the sample.
  const uint16_t key = edit_field(text, "0123456789", width, 1, keycode::up, keycode::down, keycode::ctrl_d);

  // Esc discards the edit, so the value stays as it is.
  if (key != keycode::esc) {
    int typed = 0;
    // Only digits reach here, so this is plain decimal, and an emptied field gives 0.
    for (const char* c = text; *c != '\0'; ++c) typed = typed * 10 + (*c - '0');
    // Typing 12 on a background field (largest 7) beeps and keeps the old value.
    if (typed <= field.largest) {
      value = static_cast<uint8_t>(typed);
    } else {
      beep_error();
    }
  }
  win_goto(&window, row, kMarkerColumn);
  // Six characters from the marker column cover both marker characters and the value, so the
  // marker disappears as the field is left.
  win_printf("  %-2d  ", value);
  win_goto(&window, row, kValueColumn);
  return key;
}

struct SampleLine {
  const char* text;
  uint8_t ConfigRecord::*background;
  uint8_t ConfigRecord::*foreground;
};

constexpr SampleLine kSampleLines[] = {
    {"\n Main Cloakbox Lite colors:", &ConfigRecord::secondary_bg, &ConfigRecord::main_text},
    {nullptr, &ConfigRecord::secondary_bg, &ConfigRecord::main_text},  // the rule
    {"\n This is the main text color on the main background color", &ConfigRecord::main_bg, &ConfigRecord::main_text},
    {"\n This is the main text color on the secondary background color", &ConfigRecord::secondary_bg,
     &ConfigRecord::main_text},
    {"\n This is the main text color on the alternate background color", &ConfigRecord::alternate_bg,
     &ConfigRecord::main_text},
    {"\n This is the secondary text color on the main background color", &ConfigRecord::main_bg,
     &ConfigRecord::secondary_text},
    {"\n This is the secondary text color on the secondary background color", &ConfigRecord::secondary_bg,
     &ConfigRecord::secondary_text},
    {"\n This is the secondary text color on the alternate background color", &ConfigRecord::alternate_bg,
     &ConfigRecord::secondary_text},
};

}  // namespace

void install_colors() {
  const PopupGuard guard{kHelpInstallColors, kHelpColorsUse};
  // The screen itself uses live_config, the colors in effect now; only the sample window shows the
  // values being edited.
  const uint16_t text_attr = make_attribute(live_config.alternate_bg, live_config.main_text);
  const uint16_t frame_attr = make_attribute(live_config.alternate_bg, live_config.border_text);
  ScopedWindow window;
  // A window covering rows 0 to 24 and columns 0 to 79; if it cannot be made, the screen is not
  // shown at all.
  if (!window.create(WINDOW_PLAIN, 0, 0, 24, 79, text_attr, FRAME_DOUBLE, frame_attr)) {
    beep_error();
    return;
  }
  win_set_title(window.get(), TITLE_TOP_CENTER, std::string{TITLE_OPEN} + " Install Colors " + TITLE_CLOSE);
  fill_color_screen(window.get(), text_attr);
  win_open(window.get());

  // Every pass edits the current field again, and only Esc leaves, keeping that field's value
  // unchanged.
  int field = 0;
  for (;;) {
    const uint16_t key = edit_color_field(window.get(), kColorFields[field], kFirstTableRow + field);
    if (key == keycode::esc) break;
    // The sample reads work_config, so it already shows the value accepted by the edit that just
    // ended.
    if (key == keycode::ctrl_d) {
      color_sample();
    } else if (key == keycode::up) {
      // Adding kFieldCount - 1 moves up with wrap-around: field 0 goes to field 5.
      field = (field + kFieldCount - 1) % kFieldCount;
    } else {  // Enter or Down
      // Any other key moves down, and the last field wraps to the first.
      field = (field + 1) % kFieldCount;
    }
  }
}

void color_sample() {
  const PopupGuard guard{kHelpColorSample};
  // Draws from the edited values, not the live ones, so the user sees the result before it takes
  // effect.
  const ConfigRecord& colors = work_config;
  ScopedWindow window;
  // Covers rows 12 to 24, the lower part of the install screen.
  if (!window.create(WINDOW_PLAIN, 12, 0, 24, 79, make_attribute(colors.secondary_bg, colors.main_text), FRAME_DOUBLE,
                     make_attribute(colors.secondary_bg, colors.border_text))) {
    beep_error();
    return;
  }
  win_set_title(window.get(), TITLE_TOP_LEFT,
                std::string{TITLE_OPEN} + " Installed Colors Will Look Like This " + TITLE_CLOSE);
  for (const SampleLine& line : kSampleLines) {
    const uint16_t attr = make_attribute(colors.*line.background, colors.*line.foreground);
    // A null text marks the rule line, which is drawn in that entry's colors like the others.
    if (line.text != nullptr) {
      win_printf_attr(window.get(), attr, "%s", line.text);
    } else {
      win_printf_attr(window.get(), attr, "\n %s", std::string(26, '\xCD').c_str());
    }
  }
  win_open(window.get());
  cursor_normal();
  show_cursor(1);
  win_printf("\n\n Press any key to continue.");
  // Waits for any key before returning to the install screen.
  read_key();
}
