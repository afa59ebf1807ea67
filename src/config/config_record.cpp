#include "config/config_record.h"

ConfigRecord live_config{};
ConfigRecord work_config{};
