#include "state/help_location.h"

HelpLocation help_location{};
ManualLocationList manual_locations{};

void save_help_location(HelpLocation* saved) { *saved = help_location; }

void restore_help_location(const HelpLocation* saved) { help_location = *saved; }

void set_help_location(std::initializer_list<uint16_t> ids) {
  help_location = HelpLocation{};
  for (uint16_t id : ids) {
    if (help_location.count == 10) break;
    help_location.ids[help_location.count++] = id;
  }
}
