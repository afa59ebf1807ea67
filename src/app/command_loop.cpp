#include "app/command_loop.h"

// Until the menu bar arrives the program quits right after the title screen.
void command_loop() {}
