#include "app/file_commands.h"

#include "crypt/cipher.h"
#include "crypt/file_processor.h"
#include "crypt/options_dialog.h"
#include "files/dir_browser.h"
#include "files/dir_table.h"
#include "files/prompts.h"
#include "platform/pc/fixed_text.h"
#include "state/file_texts.h"
#include "state/options_texts.h"
#include "stats/file_stats.h"

namespace {

// The file must still be there when the command goes on.
bool confirm_exists() {
  if (file_exists(chosen_file)) return true;
  show_bad_file_name(chosen_file);
  return false;
}

}  // namespace

bool choose_file_by_listing(char mode) {
  cancel_flag = 0;
  ask_directory(mode);
  if (cancel_flag != 0) return false;
  build_search_pattern();
  const int16_t count = dir_scan(search_pattern);
  if (count <= 0 || cancel_flag != 0) {
    if (cancel_flag == 0) show_no_files(search_pattern);
    return false;
  }
  const int16_t picked = dir_browse(count);
  if (cancel_flag != 0) return false;
  // dir_browse has joined the picked name onto work_dir; a name that now
  // leads to a file other than the one listed is a file no longer there.
  if (picked >= 0 && picked < dir_table.count && !still_reaches_listed_file(dir_table.entries[picked], chosen_file)) {
    show_bad_file_name(chosen_file);
    return false;
  }
  return confirm_exists();
}

bool choose_file_by_name() {
  cancel_flag = 0;
  ask_file_name();
  if (cancel_flag != 0) return false;
  return confirm_exists();
}

void encrypt_or_decrypt(bool chosen, char mode) {
  if (!chosen || options_dialog(chosen_file, mode) != 1) return;
  PathText& destination = mode == 'E' ? encrypt_dest : decrypt_dest;
  process_file(chosen_file, destination, key_text, static_cast<uint8_t>(method_text[0] - '0'));
  // The key text stays, to be proposed again; what the cipher made from it goes.
  cipher_forget_keys();
}

void show_statistics(bool chosen) {
  if (chosen) file_stats(chosen_file);
}
