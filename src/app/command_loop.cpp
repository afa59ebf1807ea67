#include "app/command_loop.h"

#include <initializer_list>

#include "state/help_location.h"
#include "app/file_commands.h"
#include "config/config_dialogs.h"
#include "config/install_screens.h"
#include "help/help_viewer.h"
#include "screen/sound.h"
#include "ui/menu_bar.h"

namespace {

constexpr CommandId kQuit = 601;
constexpr CommandId kRetain = 501;

void show_manual(std::initializer_list<uint16_t> locations) {
  manual_locations = ManualLocationList{};
  for (uint16_t id : locations) manual_locations.ids[manual_locations.count++] = id;
  manual_show();
}

// Carries out one command. Returns the CommandId the menu should reopen on.
CommandId run_command(CommandId command) {
  switch (command) {
    case 101: show_manual({50, 51}); break;
    case 102: show_manual({100}); break;
    case 103: show_manual({200, 201, 202}); break;
    case 104: show_manual({300}); break;
    case 105: show_manual({500}); break;
    case 106: show_manual({900, 901, 902, 903, 904, 905, 906, 907, 908, 909}); break;
    case 201: encrypt_or_decrypt(choose_file_by_listing('E'), 'E'); break;
    case 202: encrypt_or_decrypt(choose_file_by_name(), 'E'); break;
    case 301: encrypt_or_decrypt(choose_file_by_listing('D'), 'D'); break;
    case 302: encrypt_or_decrypt(choose_file_by_name(), 'D'); break;
    case 401: show_statistics(choose_file_by_listing('B')); break;
    case 402: show_statistics(choose_file_by_name()); break;
    case 501: config_save_dialog(); break;
    // After a change under Install the menu comes back on Retain, the
    // command that saves it.
    case 502: install_colors(); return kRetain;
    case 503: install_sound(); return kRetain;
    case 504: install_paths(); return kRetain;
    case 505: install_keys(); return kRetain;
    case 506: install_method(); return kRetain;
    case 507: config_load_dialog(); break;
    default:
      beep_error();
      break;
  }
  return command;
}

}  // namespace

void command_loop() {
  CommandId previous = 100;
  for (;;) {
    CommandId chosen = menu_run(main_menu, previous);
    if (chosen == kQuit) return;
    previous = run_command(chosen);
  }
}
