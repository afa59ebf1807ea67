#pragma once
// One page of help or manual text: the text of a location, read from the
// text file at the offset its index gives, composed into a window's content
// buffer from the window's cursor on. When the text cannot be had, the page
// says why instead.
#include <cstdint>

#include "screen/window.h"

// The help text of the location, from CLKBXHlp.TXT through help_index.
void show_help_page(int16_t id, TextWindow& window);
// The manual text of the location, from CLKBXMan.TXT through manual_index.
void show_manual_page(int16_t id, TextWindow& window);
