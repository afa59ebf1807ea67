// Resets the program's globals between tests. Each layer that keeps global
// state adds its reset here.
#include "crypt/options_dialog.h"
#include "files/dir_table.h"
#include "platform/pc/fixed_text.h"
#include "screen/screen_state.h"
#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/help_location.h"
#include "state/options_texts.h"
#include "support/headless.h"

namespace testsupport {

void reset_program_state() {
  screen_reset_state();
  live_config = ConfigRecord{};
  work_config = ConfigRecord{};
  copy_text(config_file_name, "CLKBX.CNF");
  help_location = HelpLocation{};
  manual_locations = ManualLocationList{};
  method_text[0] = key_text[0] = encrypt_dest[0] = decrypt_dest[0] = '\0';
  work_mode = 'E';
  work_dir[0] = '\0';
  copy_text(chosen_file, "FileName.ENC");
  cancel_flag = 0;
  dir_table.count = 0;
  copy_text(search_pattern, "*.*");
  sort_key = 'N';
  sort_direction = 'F';
  stored_key_letter[0] = '\0';
}

}  // namespace testsupport
