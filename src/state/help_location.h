#pragma once
// The help pages of the screen that is active now, and the manual sections
// that the next manual view shows: a count and up to ten location ids.
#include <cstdint>
#include <initializer_list>

struct HelpLocation {
  uint16_t count;
  uint16_t ids[10];
};
static_assert(sizeof(HelpLocation) == 22);
using ManualLocationList = HelpLocation;

extern HelpLocation help_location;
extern ManualLocationList manual_locations;

void save_help_location(HelpLocation* saved);
void restore_help_location(const HelpLocation* saved);
// Sets help_location to the given ids (at most ten are kept).
void set_help_location(std::initializer_list<uint16_t> ids);
