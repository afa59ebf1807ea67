#include "stats/file_stats.h"

#include "screen/sound.h"

// Not built yet: the command answers with an error beep.
void file_stats(const char*) { beep_error(); }
