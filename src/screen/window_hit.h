#pragma once
// Where a mouse event falls with respect to a window: on it at all (frame
// included), and at which cell of its interior.
#include <optional>

#include "platform/pc/input_event.h"
#include "screen/window.h"

struct InteriorCell {
  int row;  // 0-based inside the interior, as win_goto counts
  int column;
};

// Whether the event's cell is on the window, frame included.
inline bool win_covers(const TextWindow& window, const pc::MouseEvent& event) {
  return event.row >= window.top && event.row <= window.bottom && event.column >= window.left &&
         event.column <= window.right;
}

// The interior cell under the event, or nothing on the frame or off the window.
inline std::optional<InteriorCell> win_interior_cell(const TextWindow& window, const pc::MouseEvent& event) {
  if (event.row <= window.top || event.row >= window.bottom || event.column <= window.left ||
      event.column >= window.right)
    return std::nullopt;
  return InteriorCell{event.row - window.top - 1, event.column - window.left - 1};
}
