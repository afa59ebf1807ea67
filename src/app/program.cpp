/*
 * Starts and ends the full-screen program: it refuses DOS before 3.0 and low free memory, takes an
 * optional configuration file name, loads the configuration over the defaults, then shows the
 * title screen and runs the command loop inside a full-screen backdrop window. Shutdown undoes the
 * start in reverse order, and only once the screen is restored is a message about an unusable
 * argument written.
 */
#include "app/program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_loop.h"
#include "app/critical_error.h"
#include "app/title_screen.h"
#include "config/config_file.h"
#include "help/help_index.h"
#include "help/help_viewer.h"
#include "platform/dos/dos_files.h"
#include "platform/host/shell_quote.h"
#include "platform/pc/fixed_text.h"
#include "platform/pc/free_memory.h"
#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/scoped_window.h"
#include "screen/video.h"
#include "screen/window.h"
#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/options_texts.h"
#include "state/run_keys.h"
#include "ui/menu_bar.h"

namespace {

// One less than the name buffer's size, so a copied argument leaves room for its terminating null.
constexpr size_t kMaxArgumentLength = sizeof config_file_name - 1;

bool refuse_old_dos(std::ostream& out) {
  if (pc::dos_major_version() > 2) return false;
  out << "\n\a"
      << "Cloakbox Lite requires DOS 3.0 or later for correct operation!"
      << "\n\nStoping exection!\n";
  return true;
}

bool refuse_low_memory(std::ostream& out) {
  int free_k = free_memory_k();
  // Refuses when 30K or less is free; the shortfall shown is 64K minus what is free, so 20K free
  // gives 44K.
  if (free_k > 30) return false;
  char needed[128];
  std::snprintf(needed, sizeof needed, "\n%dK of free RAM to run Cloakbox Lite.  This estimate may be off if your RAM",
                64 - free_k);
  out << "\n\a"
      << "Cloakbox Lite requires about 256K of free system memory for correct operation."
      << "\nA 384K system with just DOS loaded is recommended.  You require another" << needed
      << "\nis fragmented.  Try rebooting your computer and running CLKBX again."
      << "\n\nStoping execution!\n";
  return true;
}

// Seeds the run form's texts from the loaded configuration, so it must follow config_load: the
// method field from the default method, an empty key, and both destinations in the current
// directory.
void set_up_run_texts() {
  std::snprintf(method_text, sizeof method_text, "%d", live_config.default_method_value());
  key_text[0] = '\0';
  current_directory_text(encrypt_dest);
  path_join(encrypt_dest, "Encrypt.ENC");
  current_directory_text(decrypt_dest);
  path_join(decrypt_dest, "Decrypt.TXT");
}

void tell_not_a_configuration(const char* name, std::ostream& err) {
  const std::string shown = host::shell_quoted(name);
  err << "clkbx: " << shown << " is not a configuration file; the defaults were used.\n"
      << "clkbx: to encrypt a file: clkbx -e " << shown << " DEST (see clkbx --help)\n";
}

// However the run ends, the keys it held are cleared.
struct RunKeysForgotten {
  RunKeysForgotten() = default;
  RunKeysForgotten(const RunKeysForgotten&) = delete;
  RunKeysForgotten& operator=(const RunKeysForgotten&) = delete;
  ~RunKeysForgotten() { forget_run_keys(); }
};

}  // namespace

int run_program(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Declared first so its destructor clears the run keys on every return, the early refusals
  // included.
  const RunKeysForgotten forget_keys;
  if (refuse_old_dos(out)) return 1;
  pc::dos_ignore_break();
  if (argc == 2) {
    if (std::strlen(argv[1]) > kMaxArgumentLength) {
      err << "clkbx: the configuration file name is longer than " << kMaxArgumentLength << " characters.\n";
      return 1;
    }
    copy_text(config_file_name, argv[1]);
  }
  if (refuse_low_memory(out)) return 1;

  menu_build();
  // The defaults go in before the load, so a missing or invalid file leaves them in place.
  config_defaults();
  // The cursor is read before video_init takes the screen, so it can be put back where it was on
  // exit.
  const uint8_t start_row = cursor_row();
  const uint8_t start_column = cursor_column();
  const bool argument_no_configuration = config_load() < 0 && argc == 2;
  reload_help_indexes();
  set_up_run_texts();
  ScreenCursor own_cursor{};
  video_init(own_cursor);

  ScopedWindow backdrop;
  backdrop.create(WINDOW_PLAIN, 0, 0, 24, 79, make_attribute(live_config.main_bg, live_config.main_text), FRAME_NONE,
                  make_attribute(live_config.main_bg, live_config.border_text));
  win_open(backdrop.get());
  set_context_help_handler(help_context);
  // The critical-error handler is active only while the screens are up, and it is cleared before
  // the backdrop is released.
  set_critical_handler(1);
  title_screen();
  current_directory_text(work_dir);
  command_loop();

  set_critical_handler(0);
  backdrop.release();
  set_cursor_pos(start_row, start_column, 0);
  show_cursor(1);
  pc::present();
  // The one argument is the configuration file's name, which a first try
  // to encrypt a file gives instead; said when the screen is the user's again.
  if (argument_no_configuration) tell_not_a_configuration(argv[1], err);
  return 0;
}
