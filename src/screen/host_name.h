#pragma once
// A host file name on the screen: video memory gets a code page 437 stand-in
// of one cell per column, and the terminal shows the name itself over it
// (platform/pc/host_text.h), shortened in the middle when it is too wide.
#include <cstddef>
#include <string_view>

#include "screen/window.h"

// The places a host name is shown in, one each.
inline constexpr std::size_t kHostNameListing = 0;
inline constexpr std::size_t kHostNameWipe = 1;

// Makes the name the window's title at `placement`, framed like every title,
// in at most `room` columns for the name itself; an empty name takes the
// title away.
void win_host_name_title(TextWindow& window, uint8_t placement, std::size_t slot, std::string_view host_name,
                         std::size_t room);
// Prints the name in the active window at its cursor, in at most `room`
// columns.
void win_print_host_name(std::size_t slot, std::string_view host_name, std::size_t room);
// The slot shows nothing any more.
void forget_host_name(std::size_t slot);

// Forgets its slot's name when the screen that showed it ends.
class HostNameSlot {
 public:
  explicit HostNameSlot(std::size_t slot) : slot_(slot) {}
  ~HostNameSlot() { forget_host_name(slot_); }
  HostNameSlot(const HostNameSlot&) = delete;
  HostNameSlot& operator=(const HostNameSlot&) = delete;

 private:
  std::size_t slot_;
};
