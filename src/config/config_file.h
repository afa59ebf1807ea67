#pragma once
// Defaults and the start-up load of the configuration file.
#include "state/config_record.h"

// The method proposed when no configuration file sets one.
inline constexpr uint16_t kDefaultMethod = 5;

// Puts the defaults for the current display (color or monochrome) into live_config.
void config_defaults();
// Tells the display which background marks the selection, from
// live_config: a monochrome display shows that background, and no other,
// in reverse video, so the selected menu title, pull-down item, listing bar
// and answer field stand out whatever colours the configuration holds. A
// colour display is unchanged. Called whenever live_config is replaced.
void config_mark_selection();
// Loads config_file_name: a valid file becomes live in both copies,
// otherwise both copies hold live_config. The caller reloads the help
// indexes, which follow live_config.
// Returns 1 when the file was taken; when the defaults stay, 0 for a file
// that did not open (none by that name) and -1 for one that opened but is
// not a configuration.
int config_load();
