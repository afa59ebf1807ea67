#pragma once
// An error box that names a file or directory: a title, a first line that
// ends in the name, a fixed second line, and a wait for any key. The box
// grows with the name; a name too long for one screen line goes on in the
// lines below, so nothing outside the box is written.
#include <cstdint>

// Shows the box on the secondary background, centred, with F1 help for the
// one location; returns the key that closed it. A note, when given, follows
// the second line: its lines are parted by '\n', and one too long for a row
// goes on in the next.
uint16_t show_name_box(const char* title, uint16_t help_id, const char* first_line, const char* second_line,
                       const char* note = nullptr);
