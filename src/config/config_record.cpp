/*
 * Holds the live and working configurations and the configuration file name.
 */
#include "config/config_record.h"

ConfigRecord live_config{};
ConfigRecord work_config{};
char config_file_name[100] = "CLKBX.CNF";
