#pragma once
// The directory listing: the table of the last scan beside the panel of file
// extensions, scrolled with a highlight bar, re-sorted, wiped from, picked from.
#include <cstdint>

#include "platform/pc/input_event.h"

// Returns the index of the entry picked with Enter, after setting chosen_file
// to work_dir joined with its name; on Esc sets cancel_flag.
int16_t dir_browse(int16_t count);

// Where the bar is: the entry on the first list row and the bar's row on the
// page of 15; the selected entry is top + row.
struct ListPosition {
  int top = 0;
  int row = 0;
};
inline constexpr int kListPageRows = 15;

// Moves the bar for one movement key (Up, Down, PgUp, PgDn, Home, End,
// Ctrl+Home, Ctrl+End) over a list of `count` entries, keeping one entry of
// context above and below the bar while scrolling; false for any other key.
bool move_in_list(ListPosition& position, uint16_t key, int count);

// What a mouse event does in the listing: a click on the row of an entry
// moves the bar there, a click on the bar's own row picks it (returns Enter),
// and the wheel moves the bar three rows as Down or Up would. `row` is the
// list row under the event, or -1 when it is on no entry's line. Returns the
// key the event stands for, or 0 when it is done with.
uint16_t mouse_in_list(ListPosition& position, const pc::MouseEvent& event, int row, int count);
