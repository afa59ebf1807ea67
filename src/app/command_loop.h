#pragma once
// Runs the menu bar and the chosen commands until Quit.

// Fills main_menu from the table of menu commands; called once at start-up.
void menu_build();
void command_loop();
