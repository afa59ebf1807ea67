#pragma once
// Runs the menu bar and the chosen commands until Quit.
void command_loop();
