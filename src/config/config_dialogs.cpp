#include "config/config_dialogs.h"

#include <cstdint>
#include <optional>
#include <string>

#include "config/config_file.h"
#include "config/config_store.h"
#include "help/help_index.h"
#include "platform/dos/dos_names.h"
#include "platform/host/host_files.h"
#include "platform/host/secret_text.h"
#include "platform/pc/fixed_text.h"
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
#include "state/file_texts.h"
#include "state/help_page_ids.h"
#include "state/text_sizes.h"
#include "ui/ask_box.h"
#include "ui/line_editor.h"

namespace {

// Opens the name window (rows 10 to 14 across the screen) and edits
// config_file_name in it; the name is upper-cased however the edit ends.
// Returns the key that ended the edit, Esc when the window could not be had.
uint16_t ask_config_name(ScopedWindow& window, const char* title) {
  const uint16_t text_attr = make_attribute(live_config.alternate_bg, live_config.main_text);
  const uint16_t frame_attr = make_attribute(live_config.alternate_bg, live_config.border_text);
  if (!window.create(WINDOW_PLAIN, 10, 0, 14, 79, text_attr, FRAME_DOUBLE, frame_attr)) return keycode::esc;
  win_set_title(window.get(), TITLE_TOP_LEFT, std::string{TITLE_OPEN, ' '} + title + std::string{' ', TITLE_CLOSE});
  win_open(window.get());
  cursor_normal();
  show_cursor(1);
  win_printf("\n  Configuration file? ");
  PathText proposed;
  copy_text(proposed, config_file_name);
  const uint16_t key = edit_field(config_file_name, file_name_chars, kFileNameFieldWidth, 0, keycode::enter,
                                  keycode::enter, keycode::enter);
  // Saved and read under the name as typed; the field shows it upper-cased.
  upper_case_name_field(config_file_name, proposed);
  return key;
}

// The start of a failure report in the dialog's window.
void begin_report() {
  beep_error();
  cursor_normal();
  show_cursor(1);
}

void make_work_config_live() {
  live_config = work_config;
  config_mark_selection();
  reload_help_indexes();
}

// Whether a file is there under the name that is not a configuration: a
// file that opened but is no configuration, or a regular file that could not
// be read to tell. A free name and a valid configuration are neither (nor
// is a folder or a device, which the save refuses).
bool names_another_file(const char* name) {
  ConfigRecord found{};
  const ConfigRead read = config_read(name, found);
  host::secure_clear(&found, sizeof found);  // it may hold another configuration's keys
  if (read != ConfigRead::not_opened) return read == ConfigRead::invalid;
  const std::optional<std::string> host_path = dos::output_host_path(name);
  return host_path && host::path_kind(host_path->c_str()) == host::PathKind::regular;
}

// Asks before the configuration replaces a file that is not one: Y only.
bool replace_agreed(const char* name) {
  const std::string name_line = std::string(name);
  const char* const text[] = {
      "Not a Configuration File",
      "",
      "5",
      name_line.c_str(),
      "is not a configuration file.  Saving would replace everything in it",
      "with the 484 bytes of the configuration.",
      "",
      "OK to replace it",
  };
  const HelpLocation help{1, {kHelpRetain}};
  return ask_box('Y', 25, text, &help, 1) == 'Y';
}

}  // namespace

void config_save_dialog() {
  const PopupGuard guard{kHelpRetain};
  ScopedWindow window;
  if (ask_config_name(window, "Save Configuration File") == keycode::esc) return;
  // N or Esc: nothing written, as after Esc at the name.
  if (names_another_file(config_file_name) && !replace_agreed(config_file_name)) return;

  if (config_store(config_file_name, work_config)) {
    make_work_config_live();
    return;
  }
  begin_report();
  win_printf("\n  Disk error!  Couldn't save %s!", config_file_name);
  win_printf("\n  Are you out of disk space?  Do you have a write protect on the diskette?");
  win_printf("\n  Correct the problem and try to save again!  Press any key to continue.");
  read_key();
}

void config_load_dialog() {
  const PopupGuard guard{kHelpLoadUse};
  ScopedWindow window;
  if (ask_config_name(window, "Read Configuration File") == keycode::esc) return;

  switch (config_read(config_file_name, work_config)) {
    case ConfigRead::taken: make_work_config_live(); return;
    case ConfigRead::invalid:
      // Whatever the file put there, and any edit not yet retained, goes.
      work_config = live_config;
      break;
    case ConfigRead::not_opened: break;
  }
  begin_report();
  win_printf("\n  Disk error or bad config file!  Couldn't read %s!", config_file_name);
  win_printf("\n  Correct the problem and try again!  Press any key to continue.");
  read_key();
}
