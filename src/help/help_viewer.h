#pragma once
// The two full-screen page viewers: context help for the current help
// location (F1 on any screen) and the on-line manual for the sections of the
// Manual command. Both page with Home, End, PgUp and PgDn and put the screen
// back as they found it.

// The help pages of help_location. read_key runs it for F1 (installed with
// set_context_help_handler); inside it F1 is an ordinary key.
void help_context();
// The manual sections of manual_locations. F1 inside it opens the help on
// using the manual (location 5) and comes back to the same page.
void manual_show();
