#include "app/command_loop.h"

#include "app/menu_commands.h"
#include "screen/sound.h"
#include "ui/menu_bar.h"

void command_loop() {
  CommandId previous = menu_command_id(0, -1);  // the first menu, closed
  for (;;) {
    const MenuCommand* command = find_menu_command(menu_run(main_menu, previous));
    if (command == nullptr) {
      beep_error();
      continue;
    }
    const CommandId next = command->run(*command);
    if (next == kEndProgram) return;
    previous = next;
  }
}
