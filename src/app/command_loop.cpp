#include "app/command_loop.h"

#include <initializer_list>

#include "state/help_location.h"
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
    case 502:
    case 503:
    case 504:
    case 505:
    case 506:
      // After a change under Install the menu comes back on Retain, the
      // command that saves it. The Install screens are not part of the
      // program yet.
      beep_error();
      return kRetain;
    default:
      // The file commands, Retain and Load&Use are not part of the program
      // yet; like an unknown command they only beep.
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
