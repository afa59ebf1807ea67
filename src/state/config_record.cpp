/*
 * Defines both configuration records, zero-filled at start, and the default file name.
 */
#include "state/config_record.h"

ConfigRecord live_config{};
ConfigRecord work_config{};
PathText config_file_name = "CLKBX.CNF";
