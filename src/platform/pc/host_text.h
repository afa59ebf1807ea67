#pragma once
// Text in the host's own characters over a stretch of the screen.  Video
// memory holds code page 437 bytes only; a host file name may hold any
// character.  Such a name is written into video memory as a stand-in of one
// cell per column it takes on the terminal, and the backend shows the name
// itself over those cells for as long as they hold what was written there
// (a window opened over them hides it, closing that window shows it again).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct HostText {
  uint8_t row = 0;
  uint8_t column = 0;
  std::string utf8;             // what the terminal is to show
  std::vector<uint16_t> cells;  // the video cells written under it, one per column
  bool operator==(const HostText&) const = default;
};

// A host name made ready for `room` columns: shortened in the middle with
// "…" when it is wider; control characters, characters that change the
// terminal's layout (direction overrides, invisible marks) and bytes that
// are no UTF-8 as '?'.  `stand_in` holds one code page 437 byte per column it takes: ASCII
// as itself, '?' for anything else (two for a wide character).
struct FittedText {
  std::string utf8;
  std::string stand_in;
};
FittedText fit_host_text(std::string_view name, std::size_t room);

// The columns a character takes on a terminal: 0 for a combining mark, 2 for
// the wide East Asian characters and emoji, 1 otherwise.
int column_width(char32_t code);

// A few places at once: the listing's and the wipe window's.
inline constexpr std::size_t kHostTextSlots = 4;

// Shows `text` over the screen in its slot from now on; its cells must be in
// video memory already.  An empty text clears the slot.
void set_host_text(std::size_t slot, HostText text);
void clear_host_text(std::size_t slot);

}  // namespace pc
