#pragma once
// The directory listing: the table of the last scan beside the panel of file
// extensions, scrolled with a highlight bar, re-sorted, wiped from, picked from.
#include <cstdint>

// Returns the index of the entry picked with Enter, after setting chosen_file
// to work_dir joined with its name; on Esc sets cancel_flag.
int16_t dir_browse(int16_t count);
